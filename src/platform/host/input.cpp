// Terminal bytes to PC key codes. Pure: no I/O, and the time is passed in. Escape sequences go
// through one table built from the key forms of the xterm, VT220, rxvt, Linux console and
// tmux/screen families; printable characters get the scan code of their key on a US keyboard.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/host/host.h"

namespace vel {

namespace {

constexpr uint8_t Esc = 0x1B;

// A key in its four PC forms.
struct PcKey {
  uint16_t Plain, Shift, Ctrl, Alt;
};

constexpr PcKey Up{KeyUp, KeyUp, 0x8D00, 0x9800}, Down{KeyDown, KeyDown, 0x9100, 0xA000},
    Right{KeyRight, KeyRight, 0x7400, 0x9D00}, Left{KeyLeft, KeyLeft, 0x7300, 0x9B00},
    Home{KeyHome, KeyHome, 0x7700, 0x9700}, End{KeyEnd, KeyEnd, 0x7500, 0x9F00},
    PgUp{KeyPgUp, KeyPgUp, 0x8400, 0x9900}, PgDn{KeyPgDn, KeyPgDn, 0x7600, 0xA100},
    Ins{0x5200, 0x5200, 0x9200, 0xA200}, Del{0x5300, 0x5300, 0x9300, 0xA300};

constexpr PcKey FKey(int n) {  // F1 to F12
  if (n <= 10) {
    const auto i = static_cast<uint16_t>(n - 1);
    return {static_cast<uint16_t>((0x3B + i) << 8), static_cast<uint16_t>((0x54 + i) << 8),
            static_cast<uint16_t>((0x5E + i) << 8), static_cast<uint16_t>((0x68 + i) << 8)};
  }
  const auto i = static_cast<uint16_t>(n - 11);
  return {static_cast<uint16_t>((0x85 + i) << 8), static_cast<uint16_t>((0x87 + i) << 8),
          static_cast<uint16_t>((0x89 + i) << 8), static_cast<uint16_t>((0x8B + i) << 8)};
}

// The PC form for an xterm modifier parameter: 2 Shift, 3 Alt, 5 Ctrl, and their sums plus one.
// Ctrl outranks Alt, Alt outranks Shift.
uint16_t WithModifier(const PcKey& key, int mod) {
  const int bits = mod - 1;
  if (bits & 4) return key.Ctrl;
  if (bits & 2) return key.Alt;
  if (bits & 1) return key.Shift;
  return key.Plain;
}

// Keys sent as a final letter: ESC [ X, ESC O X and ESC [ 1 ; m X.
struct LetterKey {
  char Final;
  PcKey Key;
};
constexpr LetterKey LetterKeys[] = {
    {'A', Up},  {'B', Down},    {'C', Right},   {'D', Left},    {'H', Home},
    {'F', End}, {'P', FKey(1)}, {'Q', FKey(2)}, {'R', FKey(3)}, {'S', FKey(4)},
};

// Keys sent as ESC [ n ~, ESC [ n ; m ~ and, on rxvt, ESC [ n ^ (Ctrl) and ESC [ n $ (Shift).
struct TildeKey {
  int Number;
  PcKey Key;
};
constexpr TildeKey TildeKeys[] = {
    {1, Home},     {2, Ins},      {3, Del},       {4, End},       {5, PgUp},
    {6, PgDn},     {7, Home},     {8, End},       {11, FKey(1)},  {12, FKey(2)},
    {13, FKey(3)}, {14, FKey(4)}, {15, FKey(5)},  {17, FKey(6)},  {18, FKey(7)},
    {19, FKey(8)}, {20, FKey(9)}, {21, FKey(10)}, {23, FKey(11)}, {24, FKey(12)},
};

// Sequences that follow no rule above. Bytes after the ESC.
struct Literal {
  const char* Seq;
  uint16_t Key;
};
constexpr Literal Literals[] = {
    {"[[A", 0x3B00},  {"[[B", 0x3C00},  {"[[C", 0x3D00},  {"[[D", 0x3E00},   // Linux console F1-F5
    {"[[E", 0x3F00},  {"[Z", 0x0F00},                                        // Shift-Tab
    {"[a", 0x4800},   {"[b", 0x5000},   {"[c", 0x4D00},   {"[d", 0x4B00},    // rxvt Shift-arrows
    {"Oa", 0x8D00},   {"Ob", 0x9100},   {"Oc", 0x7400},   {"Od", 0x7300},    // rxvt Ctrl-arrows
    {"[25~", 0x5600}, {"[26~", 0x5700}, {"[28~", 0x5800}, {"[29~", 0x5900},  // rxvt Shift-F3-F10
    {"[31~", 0x5A00}, {"[32~", 0x5B00}, {"[33~", 0x5C00}, {"[34~", 0x5D00}, {"OM", 0x1C0D},  // keypad Enter
    {"Oj", 0x372A},   {"Ok", 0x4E2B},   {"Om", 0x4A2D},   {"On", 0x532E},                    // keypad * + - .
    {"Oo", 0x352F},   {"Op", 0x5230},   {"Oq", 0x4F31},   {"Or", 0x5032},                    // keypad / 0 1 2
    {"Os", 0x5133},   {"Ot", 0x4B34},   {"Ou", 0x4C35},   {"Ov", 0x4D36},                    // keypad 3 4 5 6
    {"Ow", 0x4737},   {"Ox", 0x4838},   {"Oy", 0x4939},                                      // keypad 7 8 9
};

struct Entry {
  char Seq[8];  // the bytes after the ESC, zero-terminated
  uint16_t Key;
};

// Every escape sequence the decoder knows, built once from the rules above.
struct SequenceTable {
  std::array<Entry, 512> Rows{};
  size_t Count = 0;

  void Add(const char* seq, uint16_t key) {
    if (Count == Rows.size()) return;
    Entry& e = Rows[Count++];
    const size_t len = std::min(std::strlen(seq), sizeof e.Seq - 1);
    std::memcpy(e.Seq, seq, len);
    e.Seq[len] = 0;
    e.Key = key;
  }

  SequenceTable() {
    char seq[8];
    for (const LetterKey& k : LetterKeys) {
      std::snprintf(seq, sizeof seq, "[%c", k.Final);
      Add(seq, k.Key.Plain);
      std::snprintf(seq, sizeof seq, "O%c", k.Final);
      Add(seq, k.Key.Plain);
      // rxvt sends Alt with a key as ESC before the key's own sequence.
      std::snprintf(seq, sizeof seq, "\x1b[%c", k.Final);
      Add(seq, k.Key.Alt);
      std::snprintf(seq, sizeof seq, "\x1bO%c", k.Final);
      Add(seq, k.Key.Alt);
      for (int mod = 2; mod <= 8; ++mod) {
        std::snprintf(seq, sizeof seq, "[1;%d%c", mod, k.Final);
        Add(seq, WithModifier(k.Key, mod));
        std::snprintf(seq, sizeof seq, "O%d%c", mod, k.Final);  // older xterm function keys
        Add(seq, WithModifier(k.Key, mod));
      }
    }
    for (const TildeKey& k : TildeKeys) {
      std::snprintf(seq, sizeof seq, "[%d~", k.Number);
      Add(seq, k.Key.Plain);
      std::snprintf(seq, sizeof seq, "\x1b[%d~", k.Number);
      Add(seq, k.Key.Alt);
      std::snprintf(seq, sizeof seq, "[%d^", k.Number);
      Add(seq, k.Key.Ctrl);
      std::snprintf(seq, sizeof seq, "[%d$", k.Number);
      Add(seq, k.Key.Shift);
      for (int mod = 2; mod <= 8; ++mod) {
        std::snprintf(seq, sizeof seq, "[%d;%d~", k.Number, mod);
        Add(seq, WithModifier(k.Key, mod));
      }
    }
    for (const Literal& l : Literals) Add(l.Seq, l.Key);
  }

  // The key of a complete sequence, 0 when the table does not know it.
  uint16_t Find(std::string_view seq) const {
    for (size_t i = 0; i < Count; ++i)
      if (seq == Rows[i].Seq) return Rows[i].Key;
    return 0;
  }
};

const SequenceTable& Sequences() {
  static const SequenceTable table;
  return table;
}

// The scan code of each printable ASCII character's key on a US keyboard (20h to 7Eh).
constexpr uint8_t AsciiScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34,
    0x35,  // 0-9 :;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31,
    0x18,  // @A-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07,
    0x0C,  // P-Z[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31,
    0x18,                                                                                      // `a-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,  // p-z{|}~
};

uint16_t AsciiKey(uint8_t ch) { return static_cast<uint16_t>(AsciiScan[ch - 0x20] << 8 | ch); }

// A control byte as the PC keyboard gives it: Ctrl with the letter's key, and the keys that
// send control codes by themselves.
uint16_t ControlByteKey(uint8_t ch) {
  switch (ch) {
    case 0x00:
      return 0x0300;  // Ctrl-@ (Ctrl-Space)
    case 0x08:
      return 0x0E08;  // Backspace on terminals that send ^H
    case 0x09:
      return 0x0F09;  // Tab
    case 0x0A:
      return 0x1C0A;  // Ctrl-Enter
    case 0x0D:
      return KeyEnter;
    case 0x1B:
      return KeyEsc;
    case 0x1C:
      return 0x2B1C;  // Ctrl-backslash
    case 0x1D:
      return 0x1B1D;  // Ctrl-]
    case 0x1E:
      return 0x071E;  // Ctrl-^
    case 0x1F:
      return 0x0C1F;  // Ctrl-_
    case 0x7F:
      return 0x0E08;  // Backspace
    default:
      return static_cast<uint16_t>(AsciiScan[ch + 0x40 - 0x20] << 8 | ch);  // Ctrl-A..Z
  }
}

// Alt with a character: letters and digits have PC codes with character 0; others have none.
uint16_t AltKey(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 0x20);
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint16_t>(AsciiScan[ch - 0x20] << 8);
  if (ch >= '1' && ch <= '9') return static_cast<uint16_t>((0x78 + ch - '1') << 8);
  if (ch == '0') return 0x8100;
  if (ch == '-') return 0x8200;
  if (ch == '=') return 0x8300;
  return 0;
}

// A key of the progressive keyboard protocol with disambiguated keys, ESC [ code ; mods u (the
// code a Unicode code point or one of the protocol's own for the keypad, mods as xterm's): its
// PC code, 0 for none.
uint16_t ProtocolKey(std::string_view seq) {
  // seq is "[code(:alternates)(;mods(:event))u"
  long code = 0, mods = 1;
  size_t i = 1;
  const auto number = [&](long& v) {
    const size_t from = i;
    v = 0;
    while (i < seq.size() && seq[i] >= '0' && seq[i] <= '9' && v < 0x110000) v = v * 10 + (seq[i++] - '0');
    return i > from;
  };
  if (!number(code)) return 0;
  while (i < seq.size() && seq[i] != ';' && seq[i] != 'u') ++i;  // alternate keys
  if (i < seq.size() && seq[i] == ';' && (++i, !number(mods))) mods = 1;
  const int bits = static_cast<int>(std::max(mods, 1L)) - 1;
  const bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4;
  // The keypad's keys, from KP_0 on: digits, . / * - + Enter = , then the arrows and the rest.
  static constexpr uint16_t Keypad[] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34, 0x4C35, 0x4D36, 0x4737,
                                        0x4838, 0x4939, 0x532E, 0x352F, 0x372A, 0x4A2D, 0x4E2B, 0x1C0D,
                                        0x0D3D, 0x332C, 0x4B00, 0x4D00, 0x4800, 0x5000, 0x4900, 0x5100,
                                        0x4700, 0x4F00, 0x5200, 0x5300};
  if (code >= 57399 && code < 57399 + static_cast<long>(std::size(Keypad))) return Keypad[code - 57399];
  switch (code) {
    case 27:
      return KeyEsc;
    case 13:
      return ctrl ? 0x1C0A : KeyEnter;
    case 9:
      return shift ? 0x0F00 : 0x0F09;
    case 127:
      return 0x0E08;
    default:
      break;
  }
  if (code < 0x20 || code >= 0x7F) return 0;
  auto ch = static_cast<uint8_t>(code);
  if (ctrl && ((ch >= 'a' && ch <= 'z') || (ch >= '@' && ch <= '_'))) return ControlByteKey(ch & 0x1F);
  if (alt) return AltKey(ch);
  if (shift && ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 0x20);
  return AsciiKey(ch);
}

// How many bytes the escape sequence at the front of `buf` takes: 0 while it is incomplete.
// `buf` starts with ESC and holds at least two bytes.
size_t SequenceLength(std::string_view buf) {
  const auto at = [&](size_t i) { return static_cast<uint8_t>(buf[i]); };
  if (at(1) == '[') {
    if (buf.size() < 3) return 0;
    if (at(2) == '[') return buf.size() >= 4 ? 4 : 0;  // Linux console F1-F5
    for (size_t i = 2; i < buf.size(); ++i) {
      const uint8_t b = at(i);
      if (b == '$' && i > 2) return i + 1;       // rxvt's Shift form ends in $
      if (b >= 0x40 && b <= 0x7E) return i + 1;  // final byte
      if (b < 0x20 || b > 0x3F) return i;        // not part of a sequence: cut before it
    }
    return 0;
  }
  if (at(1) == 'O') {
    for (size_t i = 2; i < buf.size(); ++i) {
      const uint8_t b = at(i);
      if ((b >= '0' && b <= '9') || b == ';') continue;  // modifier digits of older xterms
      if (b < 0x20 || b > 0x7E) return i;                // not part of a sequence: cut before it
      return i + 1;
    }
    return 0;
  }
  if (at(1) == Esc) {
    // ESC before a whole sequence: Alt with that key, when the table knows the pair. Until the
    // byte after the second ESC comes, it may still be one.
    if (buf.size() == 2) return 0;
    if (at(2) != '[' && at(2) != 'O') return 1;
    const size_t len = SequenceLength(buf.substr(1));
    return len == 0 ? 0 : len + 1;
  }
  if (at(1) >= 0x20 && at(1) < 0x7F) return 2;  // ESC and a character: Alt with it
  return 1;                                     // ESC before a control or non-ASCII byte is Esc on its own
}

}  // namespace

void KeyDecoder::Feed(uint8_t byte, Ms now) {
  Feed(std::string_view(reinterpret_cast<const char*>(&byte), 1), now);
}

void KeyDecoder::Feed(std::string_view bytes, Ms now) {
  if (bytes.empty()) return;
  if (now >= Last + EscWait) Skipping = 0;  // the sequence being dropped stalled: it is over
  if (Start == Buf.size()) {
    Buf.clear();
    Start = 0;
    LoneEsc = SIZE_MAX;
  } else if (Start > 4096 && Start > Buf.size() / 2) {
    Buf.erase(0, Start);
    LoneEsc = LoneEsc != SIZE_MAX && LoneEsc >= Start ? LoneEsc - Start : SIZE_MAX;
    Start = 0;
  }
  if (Whole && !Paste && bytes.size() == 1 && bytes[0] == Esc) LoneEsc = Buf.size();
  Buf.append(bytes);
  Last = now;
}

void KeyDecoder::Drop(size_t n) { Start = std::min(Buf.size(), Start + n); }

// Drops what is left of an over-long sequence: its parameter bytes and its final byte. A byte
// that cannot belong to it ends the dropping and is kept. True while the sequence goes on.
bool KeyDecoder::SkipOverLong() {
  while (Skipping != 0 && Start < Buf.size()) {
    const auto b = static_cast<uint8_t>(Buf[Start]);
    const bool param = Skipping == '[' ? b >= 0x20 && b <= 0x3F : (b >= '0' && b <= '9') || b == ';';
    const bool final = Skipping == '[' ? b >= 0x40 && b <= 0x7E : b >= 0x20 && b <= 0x7E;
    if (param) {
      ++Start;
      continue;
    }
    if (final) ++Start;
    Skipping = 0;
  }
  return Skipping != 0;
}

std::optional<uint16_t> KeyDecoder::Next(Ms now) {
  const bool waited = now >= Last + EscWait;
  while (Start < Buf.size()) {
    if (SkipOverLong()) return std::nullopt;
    if (Start == Buf.size()) break;
    const std::string_view rest = std::string_view(Buf).substr(Start);
    const auto b0 = static_cast<uint8_t>(rest[0]);
    if (b0 == Esc) {
      if (rest.size() == 1 || Start == LoneEsc) {
        if (!waited && Start != LoneEsc) return std::nullopt;
        Drop(1);
        return KeyEsc;
      }
      // Only the first bytes are looked at: a sequence not ended within them is too long.
      const std::string_view head = rest.substr(0, MaxKeySequence);
      size_t len = SequenceLength(head);
      if (len == 0 && head.size() == MaxKeySequence) {
        const char kind = head[1] == static_cast<char>(Esc) ? head[2] : head[1];
        Skipping = kind == 'O' ? 'O' : '[';
        Drop(MaxKeySequence);
        continue;
      }
      if (len == 0) {
        if (!waited) return std::nullopt;
        if (static_cast<uint8_t>(rest[1]) == Esc) {  // Esc, then a sequence that never ended
          Drop(1);
          return KeyEsc;
        }
        // The rest never came. ESC [ and ESC O alone were Alt with the character.
        const uint16_t key = rest.size() == 2 ? AltKey(static_cast<uint8_t>(rest[1])) : 0;
        Drop(rest.size());
        if (key != 0) return key;
        continue;
      }
      if (len == 1) {
        Drop(1);
        return KeyEsc;
      }
      uint16_t key = 0;
      const auto b1 = static_cast<uint8_t>(rest[1]);
      if (len == 2 && b1 != '[' && b1 != 'O') {
        key = AltKey(b1);
      } else if (len > 2) {
        const std::string_view seq = rest.substr(1, len - 1);
        if (seq == "[200~" || seq == "[201~") Paste = seq == "[200~";
        key = b1 == '[' && seq.back() == 'u' ? ProtocolKey(seq) : Sequences().Find(seq);
        if (key == 0 && b1 == Esc) {  // no Alt form known: Esc, then the key on its own
          Drop(1);
          return KeyEsc;
        }
      }
      Drop(len);
      if (key != 0) return key;
      continue;  // unknown: dropped whole
    }
    if (b0 < 0x20 || b0 == 0x7F) {
      Drop(1);
      return ControlByteKey(b0);
    }
    if (b0 < 0x80) {
      Drop(1);
      return AsciiKey(b0);
    }
    char32_t cp = 0;
    const int len = DecodeUtf8(rest.substr(0, 4), cp);
    if (len == 0) {
      if (!waited) return std::nullopt;
      Drop(rest.size());  // a character cut short
      continue;
    }
    if (len < 0) {
      Drop(1);
      continue;
    }
    Drop(static_cast<size_t>(len));
    uint8_t ch = 0;
    if (UnicodeToCp437(cp, ch)) return ch;  // scan code 0, as from Alt and the keypad
  }
  return std::nullopt;
}

}  // namespace vel
