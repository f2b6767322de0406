/*
 * Packs points end to end in texts_ and rebuilds a Pnt on reading. Only the Lon length is stored;
 * the Lat length follows from where the next point starts, so starts_ must stay in step with
 * texts_.
 */
#include "frame/point_list.h"

#include <cstring>
#include <limits>
#include <new>

namespace kolvarin {
namespace {

std::string_view Field(const char (&field)[sizeof(Pnt{}.Lon)]) {
  return std::string_view(field, strnlen(field, PointList::kTextMax));
}

}  // namespace

void PointList::Append(std::string_view lon, std::string_view lat) {
  if (lon.size() > kTextMax) lon = lon.substr(0, kTextMax);
  if (lat.size() > kTextMax) lat = lat.substr(0, kTextMax);
  // Offsets are 32 bits: four gigabytes of points is far beyond any answer
  // the exchange limits let in.
  if (texts_.size() > std::numeric_limits<std::uint32_t>::max() - 1 - lon.size() - lat.size()) {
    throw std::bad_alloc();
  }
  starts_.push_back(static_cast<std::uint32_t>(texts_.size()));
  texts_.push_back(static_cast<char>(lon.size()));
  texts_.insert(texts_.end(), lon.begin(), lon.end());
  texts_.insert(texts_.end(), lat.begin(), lat.end());
}

void PointList::push_back(const Pnt& point) { Append(Field(point.Lon), Field(point.Lat)); }

void PointList::assign(std::size_t count, const Pnt& point) {
  clear();
  for (std::size_t i = 0; i < count; ++i) push_back(point);
}

// i must be below size(); it is not checked. For "139.7" and "35.6" stored first, the bytes run
// from 0 to 10: one length byte, 5 of Lon, and 10 - 0 - 1 - 5 = 4 of Lat. Pnt{} supplies the NULs
// after each text.
Pnt PointList::operator[](std::size_t i) const {
  Pnt point{};
  std::size_t start = starts_[i];
  std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : texts_.size();
  std::size_t lon = static_cast<unsigned char>(texts_[start]);
  const char* text = texts_.data() + start + 1;
  std::memcpy(point.Lon, text, lon);
  std::memcpy(point.Lat, text + lon, end - start - 1 - lon);
  return point;
}

}  // namespace kolvarin
