// Where the tables of a help file start. Positions are 32-bit so that a header with large counts
// still yields the true offset rather than a wrapped one.
#include "helpfile/helpfile.h"

namespace vel {

uint32_t NameTablePos() { return HeaderSize; }

uint32_t TextIndexPos(const HelpFileHeader& h) { return HeaderSize + uint32_t{h.TopicCount} * h.NameSize; }

uint32_t IndexOrderPos(const HelpFileHeader& h) {
  return HeaderSize + uint32_t{h.TopicCount} * (uint32_t{h.NameSize} + 6);
}

}  // namespace vel
