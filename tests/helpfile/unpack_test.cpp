// The nibble decoder: the stored forms of the file format, and its guards against stored texts
// that break the in-place rule, run past the buffer, cut an escape off or lack an end byte.
#include <string>

#include "tests/helpfile/fixture.h"

namespace vel::test {
namespace {

// Entry 0 the end byte, entry 1 'e', entry 2 't'.
constexpr uint8_t Table[16] = {0, 'e', 't', 'a', 'b', ' ', 'x'};

std::string Unpack(const writer::Bytes& stored, uint32_t room) {
  std::string dest(room + 4, '\xAA');  // bytes beyond `room` must stay untouched
  UnpackText(Table, static_cast<uint16_t>(stored.size()), stored.data(),
             reinterpret_cast<uint8_t*>(dest.data()), room);
  return dest;
}

TEST(Unpack, StoredForms) {
  using namespace std::string_literals;
  struct {
    const char* what;
    writer::Bytes stored;
    std::string out;  // every byte written, then the untouched guard bytes
  } cases[] = {
      {"filler nibble yields one more byte", {0x12, 0x00}, "te\0\0\xAA"s},
      {"escape, ending on a high nibble", {0x1F, 0x04}, "A\0\xAA"s},
      {"escape in the high nibble, its byte in the next", {0xF1, 0x41, 0x00}, "eA\0\0\xAA"s},
      {"escapes straddling both ways", {0x1F, 0xF4, 0x41, 0x00}, "AA\0\0\xAA"s},
      {"control bytes as escapes", {0xCF, 0xF0, 0x0D, 0x00}, "\x0c\x0d\0\0\xAA"s},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Unpack(c.stored, 8).substr(0, c.out.size()), c.out) << c.what;
  }
}

TEST(Unpack, RoundTripsThroughTheWriter) {
  using namespace std::string_literals;
  const std::string texts[] = {
      "tea",   // even number of codes with the end byte
      "teat",  // odd: a filler nibble
      "\x01"
      "bold\x01\x0dnext\x0c"
      "page"s,  // controls and bytes outside the table
      writer::Xref(0, "zero") + writer::Xref(0x0D0C, "cr-ff") + "end",  // number bytes 0, 12, 13
      std::string(300, '\xFF'),
  };
  for (const std::string& t : texts) {
    writer::Bytes stored = writer::PackText(Table, t + '\0');
    std::string out = Unpack(stored, static_cast<uint32_t>(t.size() + 2));
    EXPECT_EQ(out.substr(0, t.size() + 1), t + '\0');
  }
}

TEST(Unpack, GuardsEndTheText) {
  using namespace std::string_literals;
  struct {
    const char* what;
    std::string text;  // packed as it stands: no end byte unless given
    uint32_t room;
    std::string out;
  } cases[] = {
      {"no end byte: one is put after the text", "teat", 8, "teat\0"s},
      {"no end byte and no room: the last byte gives way", "teat", 4, "tea\0\xAA"s},
      {"a zero inside a cross-reference is no end byte", writer::Xref(0, "x"), 9,
       writer::Xref(0, "x") + '\0'},
      {"no room after a cut cross-reference start", "a\x04\x01", 3, "a\0\x01\xAA"s},
      {"longer than room", "teatea\0"s, 4, "tea\0\xAA"s},
      {"room 0 writes nothing", "tea\0"s, 0, "\xAA"s},
  };
  for (auto& c : cases) {
    writer::Bytes stored = writer::PackText(Table, c.text);
    EXPECT_EQ(Unpack(stored, c.room).substr(0, c.out.size()), c.out) << c.what;
  }
}

TEST(Unpack, EscapeCutOffAtTheEnd) {
  using namespace std::string_literals;
  // 'e', then an escape whose two codes are missing; an escape with only its low nibble.
  EXPECT_EQ(Unpack({0xF1}, 8).substr(0, 3), "e\0\xAA"s);
  EXPECT_EQ(Unpack({0x1F}, 8).substr(0, 2), "\0\xAA"s);
}

// Stored bytes at the end of a buffer too small for them: the decoder never writes over a byte
// it has not fetched yet, so what it yields is a true prefix of the text.
TEST(Unpack, InPlaceNeverOvertakesTheStoredBytes) {
  const std::string text = "tttttt" + std::string(6, '\x80') + '\0';
  const uint32_t need = writer::InPlaceSize(Table, text);
  writer::Bytes stored = writer::PackText(Table, text);
  for (uint32_t size = static_cast<uint32_t>(stored.size()); size <= need; ++size) {
    std::string buf(size, '\xAA');
    auto* b = reinterpret_cast<uint8_t*>(buf.data());
    std::copy(stored.begin(), stored.end(), b + size - stored.size());
    UnpackText(Table, static_cast<uint16_t>(stored.size()), b + size - stored.size(), b, size);
    std::string got = buf.substr(0, buf.find('\0'));
    ASSERT_NE(buf.find('\0'), std::string::npos) << size;
    EXPECT_EQ(text.substr(0, got.size()), got) << size;
    if (size == need) {
      EXPECT_EQ(got + '\0', text);
    } else {
      EXPECT_LT(got.size() + 1, text.size()) << size;
    }
  }
}

}  // namespace
}  // namespace vel::test
