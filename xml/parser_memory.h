// The XML parser's memory.  A large answer builds tens of megabytes of
// document nodes; memory the C library has handed back to the system costs
// far more on its first use than the parse itself, and whether a freed
// document stays in the process is up to the C library.  So the blocks a
// document frees are kept, up to a bound, for the next document.
//
// The parser is linked into the library alone: these hooks serve the
// library's own documents only, never a parser the host process uses.
#ifndef KOLVARIN_XML_PARSER_MEMORY_H_
#define KOLVARIN_XML_PARSER_MEMORY_H_

#include <cstddef>

namespace kolvarin::xml {

// Most bytes of freed blocks kept at any time; blocks freed beyond it go
// back to the C library.  Enough for the document of a route of 100,000
// points and 10,000 route nodes, whose usual points never enter it (see the
// memory section of docs/guide.md).
constexpr std::size_t kParserMemoryKeptMax = std::size_t{16} << 20;

// Routes the parser's allocations through the kept blocks.  Runs at load,
// before any document exists.
void InstallParserMemory();

// Frees every kept block; blocks freed afterwards are not kept.  Runs at
// unload.
void ReleaseParserMemory();

// Bytes of freed blocks kept now.
std::size_t ParserMemoryKept();

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_PARSER_MEMORY_H_
