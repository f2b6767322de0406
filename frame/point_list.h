// The points of a result, kept compactly: a point's two texts are at most
// 30 bytes each (the width of a Pnt field less its two last bytes), and
// usually ten or so, so the 64-byte Pnt records are made only when the
// caller reads them.  A long route holds 100,000 points and more.
#ifndef KOLVARIN_FRAME_POINT_LIST_H_
#define KOLVARIN_FRAME_POINT_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kolvarin.h"

namespace kolvarin {

class PointList {
 public:
  // Longest text a point keeps: what a Pnt field holds before byte W-2.
  static constexpr std::size_t kTextMax = sizeof(Pnt{}.Lon) - 2;

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  // The points the list has room for.
  std::size_t capacity() const { return starts_.capacity(); }

  // Empties the list; its storage is kept for the next list.
  void clear() {
    starts_.clear();
    texts_.clear();
  }
  // Empties the list and gives its storage back.
  void Release() {
    std::vector<std::uint32_t>().swap(starts_);
    std::vector<char>().swap(texts_);
  }
  // Room for `points` points holding `text_bytes` bytes of text in all.
  void reserve(std::size_t points, std::size_t text_bytes) {
    starts_.reserve(points);
    texts_.reserve(text_bytes + points);
  }

  // Appends a point whose texts are as the text rule keeps them in a field
  // (a longer text is cut at kTextMax bytes).  The texts hold no NUL.
  void Append(std::string_view lon, std::string_view lat);
  // Appends the texts of a record's fields, up to their terminators.
  void push_back(const Pnt& point);
  void assign(std::size_t count, const Pnt& point);

  // The i-th point as a record: each text, then NULs to the field's end.
  Pnt operator[](std::size_t i) const;

 private:
  // Where each point's bytes begin in texts_: the length of its Lon text in
  // one byte, that text, then its Lat text, up to the next point's start.
  std::vector<std::uint32_t> starts_;
  std::vector<char> texts_;
};

}  // namespace kolvarin

#endif  // KOLVARIN_FRAME_POINT_LIST_H_
