// Settings profiles: strict reading with toml++, the commented writer, compare, plan and apply.
#include "camera/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

// toml++ is used header-only, so that the program carries no library of it and the fuzz target
// instruments its parser too. Only this unit includes it.
#define TOML_HEADER_ONLY 1
// The parser alone is needed: FormatProfile writes its text by hand, to place the comments. The
// macro has to stand before the include to take effect.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "link/camera_link.h"
#include "link/hex_byte.h"

namespace brelin::camera {
namespace {

// The enumerator's value as an array index, used for Profile::lines and for the order checks
// below.
constexpr std::size_t Index(Id id) { return static_cast<std::size_t>(id); }

// Writes go out in table order, so the table must keep every mode before the values it governs:
// a camera half-way through an apply never runs a new value under an old mode it does not belong
// to.
constexpr bool Before(Id mode, Id value) { return Index(mode) < Index(value); }
// Compose walks kSettings to build its write order and PlanApply keeps that order. These checks
// compare the numbers of Id, so they guard the order as long as Id is numbered like the table.
// Moving a mode behind its values then stops the build.
static_assert(Before(Id::kAgc, Id::kAgcGain), "the AGC mode goes out before the fixed gain");
static_assert(Before(Id::kAgc, Id::kAgcLower) && Before(Id::kAgc, Id::kAgcUpper));
static_assert(Before(Id::kShutter, Id::kShutterMin) && Before(Id::kShutter, Id::kShutterMax));
static_assert(Before(Id::kBlc, Id::kAexTarget) && Before(Id::kBlc, Id::kAexTargetBlc));
static_assert(Before(Id::kWb, Id::kWbRed1) && Before(Id::kWb, Id::kAwbWeight));
static_assert(Before(Id::kSharpening, Id::kSharpness));
static_assert(Before(Id::kDayNight, Id::kD2nLevel) && Before(Id::kDayNight, Id::kN2dDelay));

// The reader and the writer share these names, so a change here alters both what is written and
// what is accepted. Profiles already saved under an old name would be refused as holding an
// unknown key.
constexpr char kCameraTable[] = "camera";
constexpr char kSettingsTable[] = "settings";
constexpr char kRegistersTable[] = "registers";
constexpr char kFormatKey[] = "format";
constexpr char kTypeKey[] = "type";
constexpr char kVersionKey[] = "software-version";

// The one test for what a profile may set: the reader refuses the other settings, the writer
// leaves them out, and compare and plan pass over them.
bool Writable(const Setting& setting) { return setting.rule != Rule::kReadOnly; }

// A text from the file or from toml++ (which quotes what it saw), made safe for one line of a
// message: control characters are shown as escapes.
std::string OneLine(std::string_view text) {
  // Works byte by byte on unsigned values, so UTF-8 bytes of 0x80 and above are not taken for
  // control characters and pass unchanged. A tab comes out as \x09.
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A TOML basic string.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      // The escape is six characters and the terminator, seven of the eight bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// toml++ 3.3's test for non-ASCII blanks runs into __builtin_unreachable (undefined behaviour)
// for most code points of U+00A1..U+0499, U+2F3E..U+3337 and U+FB26..U+FEFE, wherever it looks
// for a blank; the fuzz target found it. Such characters can only stand in strings and comments
// of a profile (keys and tokens are ASCII), so each one becomes '?' before toml++ sees the text:
// a comment keeps its meaning, a string that held one is no token or camera type either way, and
// line numbers stay. Bytes that are no UTF-8 are left for toml++ to refuse.
bool TomlMisjudgesAsBlank(char32_t c) {
  // Sorts out ASCII, the characters above the last block, and three real blanks that must reach
  // toml++ unchanged. It also caps c at U+FEFE, which keeps the index below at 63 or less and the
  // 64-bit shift defined.
  if (c < 0xA0 || c > 0xFEFF || c == 0xA0 || c == 0x3000 || c == 0xFEFF) return false;
  // Blocks of 0x3FA code points counted from U+00A0. Each set bit in the mask clears its block,
  // and 5 and 7 are let through as well, which leaves blocks 0, 11 and 63. For U+00E9 the index is
  // 0x49 / 0x3FA = 0, bit 0 of the mask is clear, and the answer is true.
  const unsigned long long index = (static_cast<unsigned long long>(c) - 0xA0) / 0x3FA;
  if (((1ull << index) & 0x7FFFFFFFFFFFF75Eull) != 0) return false;
  return index != 5 && index != 7;
}

// The result can be shorter than the input, since two or three bytes become one '?'. Columns may
// move on such a line, but no line break is touched.
std::string WithoutMisjudgedBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Only two- and three-byte sequences reach the ranges above.
    const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 1;
    // The bounds test comes before any continuation byte is read, so a sequence cut off at the end
    // of the text is not read past it.
    bool well_formed = length > 1 && i + length <= text.size();
    // Keeps the payload bits of the lead, five or three of them used, and adds six for each
    // continuation byte. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (std::size_t k = 1; well_formed && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      well_formed = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (well_formed && TomlMisjudgesAsBlank(c)) {
      out += '?';
      i += length;
    } else {
      // Copies one byte only, even of a longer sequence. Its continuation bytes then count as
      // length 1 and follow unchanged, and after a broken sequence the next byte is looked at
      // afresh.
      out += text[i];
      ++i;
    }
  }
  return out;
}

// The key a line of the file defines, for syntax errors toml++ reports by position only.
std::string KeyOnLine(std::string_view text, int line) {
  // Lines count from 1, so line - 1 of them are dropped. A text that ends sooner has no such line
  // and gives an empty key.
  for (int n = 1; n < line; ++n) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  text = text.substr(0, text.find('\n'));
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view key = text.substr(0, equals);
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  // Only a bare key is reported. Quoted or dotted keys and stray text before the equals sign give
  // an empty string, and the message then goes without a key. What is returned needs no escaping.
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
  return bare ? std::string(key) : std::string();
}

// The article belongs to the text, as callers build phrases such as "is a string, not an integer".
const char* TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
      return "a date or time";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

// The entries of a table in the order of the file, so that the first fault reported is the first
// one a reader meets (toml++ keeps its tables sorted by key).
std::vector<std::pair<std::string, const toml::node*>> InFileOrder(const toml::table& table) {
  // The keys are copied but the node pointers lead into the table, so the entries are usable only
  // while the table lives.
  std::vector<std::pair<std::string, const toml::node*>> entries;
  for (auto&& [key, node] : table) entries.emplace_back(std::string(key.str()), &node);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const auto& x = a.second->source().begin;
    const auto& y = b.second->source().begin;
    // The column decides within one line, which matters for inline tables, where several entries
    // share a line.
    return x.line != y.line ? x.line < y.line : x.column < y.column;
  });
  return entries;
}

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Walks the parsed tree and fills a Profile. Each step returns false at the first fault, with the
// error set by then, and the profile may be half filled at that point. It keeps references to the
// file name and the error, so both have to outlive it.
class Reader {
 public:
  Reader(const std::string& file, ProfileError& error) : file_(file), error_(error) {}

  // Returns false so that a check can record its fault and leave in one statement. `unknown` lets
  // ProfileError::Message add where the valid names are listed.
  bool Fail(int line, std::string key, std::string text,
            ProfileError::Unknown unknown = ProfileError::Unknown::kNone) {
    error_ = {.file = file_,
              .line = line,
              .key = std::move(key),
              .text = std::move(text),
              .unknown = unknown};
    return false;
  }

  bool Root(const toml::table& root, Profile& profile) {
    const toml::node* format = root.get(kFormatKey);
    if (format == nullptr) {
      return Fail(1, kFormatKey,
                  "missing: a profile says which format it is in, format = " +
                      std::to_string(kProfileFormat));
    }
    // The first bad entry in file order ends the walk. A format of the wrong type or number is
    // noticed when its own entry comes up.
    for (const auto& [key, node] : InFileOrder(root)) {
      if (key == kFormatKey) {
        if (!Format(*node, profile)) return false;
      } else if (key == kCameraTable) {
        if (!Camera(*node, profile)) return false;
      } else if (key == kSettingsTable) {
        if (!Settings(*node, profile)) return false;
      } else if (key == kRegistersTable) {
        if (!Registers(*node, profile)) return false;
      } else {
        return Fail(LineOf(*node), key,
                    "unknown key; a profile holds format, [camera], [settings] and [registers]");
      }
    }
    return true;
  }

 private:
  bool Format(const toml::node& node, Profile& profile) {
    const auto number = node.value_exact<std::int64_t>();
    if (!node.is_integer() || !number) {
      return Fail(LineOf(node), kFormatKey,
                  std::string("is ") + TypeName(node) + ", not an integer");
    }
    // Only the exact number is taken, so an older or a newer format is refused before its contents
    // could be misread.
    if (*number != kProfileFormat) {
      return Fail(LineOf(node), kFormatKey,
                  "unknown format " + std::to_string(*number) + "; this program reads format " +
                      std::to_string(kProfileFormat));
    }
    profile.format = kProfileFormat;
    return true;
  }

  bool Camera(const toml::node& node, Profile& profile) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      return Fail(LineOf(node), kCameraTable,
                  std::string("is ") + TypeName(node) + ", not a table");
    }
    for (const auto& [key, value] : InFileOrder(*table)) {
      const std::string name = std::string(kCameraTable) + "." + key;
      // Stays null for a key that [camera] does not know, so one test after the choice covers
      // every other name.
      std::optional<std::string>* field = nullptr;
      if (key == kTypeKey) field = &profile.camera_type;
      if (key == kVersionKey) field = &profile.software_version;
      if (field == nullptr) {
        return Fail(LineOf(*value), name, "unknown key; [camera] holds type and software-version");
      }
      const toml::value<std::string>* text = value->as_string();
      if (text == nullptr) {
        return Fail(LineOf(*value), name, std::string("is ") + TypeName(*value) + ", not a string");
      }
      *field = text->get();
    }
    return true;
  }

  bool Settings(const toml::node& node, Profile& profile) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      return Fail(LineOf(node), kSettingsTable,
                  std::string("is ") + TypeName(node) + ", not a table");
    }
    for (const auto& [key, value] : InFileOrder(*table)) {
      const Setting* setting = FindSetting(key);
      const int line = LineOf(*value);
      if (setting == nullptr) {
        return Fail(line, key, "unknown setting", ProfileError::Unknown::kSetting);
      }
      if (!Writable(*setting)) {
        return Fail(line, key,
                    "is read-only; the camera's own values belong in [camera], and are "
                    "checked, never written");
      }
      unsigned number = 0;
      if (!Value(*setting, *value, number)) return false;
      // Reached only after Value has accepted the number. The line is kept beside it so that later
      // messages can point at the setting's place in the file.
      profile.Set(setting->id, number);
      profile.lines[Index(setting->id)] = line;
    }
    return true;
  }

  // [registers]: two hex digits naming a readable register of the map, each a byte.
  bool Registers(const toml::node& node, Profile& profile) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      return Fail(LineOf(node), kRegistersTable,
                  std::string("is ") + TypeName(node) + ", not a table");
    }
    for (const auto& [key, value] : InFileOrder(*table)) {
      const int line = LineOf(*value);
      const std::string name = std::string(kRegistersTable) + "." + OneLine(key);
      int slot = kNoSlot;
      // The length and digit tests come first so that std::stoul cannot throw and its result fits
      // a byte. "1f" and "1F" both name register 0x1F, while "0x1f" and "f" are refused.
      if (key.size() == 2 && std::isxdigit(static_cast<unsigned char>(key[0])) != 0 &&
          std::isxdigit(static_cast<unsigned char>(key[1])) != 0) {
        const unsigned reg = static_cast<unsigned>(std::stoul(key, nullptr, 16));
        // Translates the camera's register address into the slot under which the profile stores
        // the byte. Rows that cannot be read do not count, so naming one is the same fault as
        // naming none.
        for (const RegisterDescriptor& row : kRegisterMap) {
          if (row.register_address == reg && row.readable != 0) slot = row.slot;
        }
      }
      if (slot == kNoSlot) {
        return Fail(line, name, "no readable register of the camera",
                    ProfileError::Unknown::kRegister);
      }
      const auto number = value->value_exact<std::int64_t>();
      if (!value->is_integer() || !number || *number < 0 || *number > 0xFF) {
        return Fail(line, name, "is no byte (0x00..0xff)");
      }
      // Registers that apply never writes are accepted here too, since a backup records them.
      // Compose passes over them by asking Restorable.
      profile.registers[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(*number);
    }
    return true;
  }

  // Checks the TOML type the setting's kind calls for, then the value itself. Read-only settings
  // were turned away by the caller.
  bool Value(const Setting& setting, const toml::node& node, unsigned& out) {
    const std::string key(setting.name);
    const int line = LineOf(node);
    switch (setting.kind) {
      case Kind::kNumber: {
        const auto number = node.value_exact<std::int64_t>();
        if (!node.is_integer() || !number) {
          return Fail(line, key,
                      std::string("is ") + TypeName(node) + ", not an integer (" +
                          AcceptedValues(setting) + ", such as " +
                          Hex0x(setting.minimum, setting.digits) + ")");
        }
        // The bounds are tested on the 64-bit number before the cast. Otherwise 0x100000001 would
        // turn into 1 and could pass IsValid.
        if (*number < 0 || *number > 0xFFFF || !IsValid(setting, static_cast<unsigned>(*number))) {
          char shown[32];
          // Negative numbers are shown in decimal and the rest in hex, so -1 reads "-1" rather
          // than sixteen digits of f.
          std::snprintf(shown, sizeof shown, *number < 0 ? "%lld" : "0x%llx",
                        static_cast<long long>(*number));
          return Fail(line, key,
                      std::string(shown) + " is out of range " + AcceptedValues(setting));
        }
        out = static_cast<unsigned>(*number);
        return true;
      }
      case Kind::kChoice: {
        const toml::value<std::string>* text = node.as_string();
        if (text == nullptr) {
          return Fail(line, key,
                      std::string("is ") + TypeName(node) + ", not a string (one of " +
                          AcceptedValues(setting) + ")");
        }
        std::string why;
        if (!ParseValue(setting, text->get(), out, why)) {
          return Fail(line, key,
                      Quoted(OneLine(text->get())) + " is none of " + AcceptedValues(setting));
        }
        return true;
      }
      case Kind::kOnOff: {
        const toml::value<bool>* flag = node.as_boolean();
        if (flag == nullptr) {
          return Fail(line, key, std::string("is ") + TypeName(node) + ", not true or false");
        }
        // Switches are held as 1 and 0 like any other value, and FormatProfile turns them back
        // into true and false.
        out = flag->get() ? 1 : 0;
        return true;
      }
      case Kind::kText:
        break;
    }
    return Fail(line, key, "is read-only");
  }

  const std::string& file_;
  ProfileError& error_;
};

// The byte a slot ends with after the plan's settings are composed onto the bytes read.
struct Composition {
  // Starts as the bytes read and is changed in place, so a slot that differs from the bytes read
  // is a slot to write.
  RegisterBytes bytes;
  std::vector<int> order;  // slots in the order they are first written
  std::vector<Id> changed;
};

// The settings whose bytes live in `slot`.
bool Touches(const Setting& setting, int slot) {
  // `slot` has to be a real one: kNoSlot would match every setting without a second register.
  return setting.slot == slot || setting.second_slot == slot;
}

// The bytes the camera is to hold: those read, with a backup's raw registers put over them, then
// every setting of the profile composed on top (only its own bits change, ComposeKeeping). A
// register goes out where its first setting stands in the table; a setting counts as changed when
// the camera's value of it changes.
Composition Compose(const RegisterBytes& read, const Profile& profile) {
  Composition out{.bytes = read, .order = {}, .changed = {}};
  for (int slot = 0; slot < kMapRows; ++slot) {
    // Of the raw bytes only those of restorable slots are laid down, and before the settings.
    // Where a profile holds both for one register, the setting's own bits win and the raw byte
    // supplies the others.
    if (Restorable(slot) && profile.registers[static_cast<std::size_t>(slot)]) {
      out.bytes[slot] = *profile.registers[static_cast<std::size_t>(slot)];
    }
  }
  for (const Setting& setting : kSettings) {
    if (!Writable(setting) || !profile.Has(setting.id)) continue;
    const unsigned value = profile.Value(setting.id);
    // A setting that already has its value leaves the bytes alone. With two copies, one that is
    // off is enough to compose both again.
    if (!Differs(out.bytes, setting, value)) continue;
    // Composes onto the bytes built so far, not onto those read, so settings that share a register
    // add up. If one sets the low four bits of 0x12 to 5 and another the high four to 3, the byte
    // goes 0x15, then 0x35, and is written once.
    const std::uint8_t second = setting.second_slot == kNoSlot ? 0 : out.bytes[setting.second_slot];
    for (const SlotWrite& write : ComposeKeeping(setting, value, out.bytes[setting.slot], second)) {
      out.bytes[write.slot] = write.byte;
    }
  }
  // Runs over all writable settings, not only those in the profile, because a raw register can
  // change a setting the profile does not name.
  for (const Setting& setting : kSettings) {
    if (!Writable(setting)) continue;
    bool touched = false;
    for (int slot : {setting.slot, setting.second_slot}) {
      // Compares with the bytes first read, so a register that was altered and then put back to
      // its old value causes no write.
      if (slot == kNoSlot || out.bytes[slot] == read[slot]) continue;
      touched = true;
      // A register shared by several settings enters the order once, at the first of them.
      if (std::find(out.order.begin(), out.order.end(), slot) == out.order.end()) {
        out.order.push_back(slot);
      }
    }
    // A setting with two copies also counts as changed when a copy was rewritten, since its
    // decoded value may stay the same while only the second copy was off.
    const bool value_changes = ValueIn(out.bytes, setting) != ValueIn(read, setting) ||
                               (setting.rule == Rule::kTwoCopies && touched);
    if (value_changes) out.changed.push_back(setting.id);
  }
  return out;
}

std::string ErrnoText(const std::string& what, int code) {
  return what + ": " + std::strerror(code);
}

// The file a path names once its symbolic links are followed (a link whose target does not exist
// yet names that target).
std::string FollowLinks(std::string path) {
  // The limit ends a loop of links that point at each other. Normally the walk stops when readlink
  // fails, as it does for an ordinary file and for a name that does not exist.
  for (int depth = 0; depth < 40; ++depth) {
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) return path;
    // readlink writes no terminator, which is why the call keeps one byte of the buffer free.
    target[length] = '\0';
    std::string next(target);
    // A relative target counts from the directory of the link, not from the working directory:
    // /etc/a pointing to b/c becomes /etc/b/c.
    if (next.empty() || next[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = next;
  }
  return path;
}

// "cam.toml" gives ".", "/cam.toml" gives "/" and "/a/cam.toml" gives "/a". The temporary file is
// made there because neither a link nor a rename can cross file systems.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Returns 0 or an errno value. One write may take only part of the text, so the loop goes on from
// where it ended, and a call interrupted by a signal is repeated.
int WriteAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    // A write that takes nothing and reports no error would otherwise repeat without end.
    if (wrote == 0) return EIO;
    done += static_cast<std::size_t>(wrote);
  }
  // The data is flushed before the caller gives the file its name, so a full disk or a device
  // error shows up while the old file is still in place. EINVAL means the descriptor cannot be
  // synced and is no failure.
  return ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
}

// A name beside `target` that no file has, for the moment before a rename.
std::string SpareName(const std::string& target, int attempt) {
  // The process number keeps two programs apart and the attempt number steps past leftovers:
  // cam.toml.tmp4711-0, then cam.toml.tmp4711-1.
  return target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

}  // namespace

std::string ProfileError::Message() const {
  return Message("brelin-ctl list shows them all", "brelin-ctl dump shows them all");
}

std::string ProfileError::Message(std::string_view settings_listed,
                                  std::string_view registers_listed) const {
  // Parts that are missing are left out with their punctuation. With all of them it reads like
  // "cam.toml:7: agcc: unknown setting (brelin-ctl list shows them all)".
  std::string message = file;
  if (line > 0) message += ":" + std::to_string(line);
  if (!message.empty()) message += ": ";
  if (!key.empty()) message += key + ": ";
  message += text;
  // The hint fits only the two unknown-name faults. For others, or when the caller passes an empty
  // hint, no brackets are added.
  const std::string_view listed = unknown == Unknown::kSetting    ? settings_listed
                                  : unknown == Unknown::kRegister ? registers_listed
                                                                  : std::string_view();
  if (!listed.empty()) message += " (" + std::string(listed) + ")";
  return message;
}

// A cheap look without parsing: the first line that is neither blank nor a comment decides. It
// says nothing about whether the rest is valid, and a format key further down does not count.
bool BeginsLikeProfile(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The text moves on before the line is judged, so that `continue` below cannot meet the same
    // line again. A last line without a line break leaves it empty and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // A blank line in a file with CRLF endings is left with just the carriage return.
    if (line.empty() || line == "\r" || line.front() == '#') continue;
    // The key, bare or quoted, then the equals sign.
    for (std::string_view key : {"format", "\"format\"", "'format'"}) {
      // Only a prefix is compared, so the equals sign has to follow after blanks at most: "formats
      // = 1" leaves "s = 1" and does not match.
      if (line.substr(0, key.size()) != key) continue;
      std::string_view rest = line.substr(key.size());
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      if (!rest.empty() && rest.front() == '=') return true;
    }
    return false;
  }
  return false;
}

bool ParseProfile(std::string_view text, const std::string& file, Profile& profile,
                  ProfileError& error) {
  // The walk fills a local profile, so on failure the caller's profile keeps what it held.
  Profile parsed;
  try {
    const std::string safe = WithoutMisjudgedBlanks(text);
    const toml::table root = toml::parse(std::string_view(safe), std::string_view(file));
    Reader reader(file, error);
    if (!reader.Root(root, parsed)) return false;
  } catch (const toml::parse_error& e) {
    // toml++ parsed the altered copy, but its line numbers hold for the original text too, so the
    // key can be looked up there.
    const int line = static_cast<int>(e.source().begin.line);
    error = {
        .file = file, .line = line, .key = KeyOnLine(text, line), .text = OneLine(e.description())};
    return false;
  }
  profile = parsed;
  return true;
}

namespace {

// Reads to the end of the data, retrying after a signal. The limit is enforced here because a pipe
// has no size to ask for beforehand.
bool ReadDescriptorText(int fd, const std::string& file, std::string& text, ProfileError& error) {
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = {.file = file, .line = 0, .key = {}, .text = std::strerror(errno)};
      return false;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // Tested after each block, so no more than one buffer is held beyond the limit. A text of
    // exactly kMaxProfileBytes is accepted.
    if (text.size() > kMaxProfileBytes) {
      error = {.file = file,
               .line = 0,
               .key = {},
               .text = "larger than a profile can be (" + std::to_string(kMaxProfileBytes / 1024) +
                       " KiB)"};
      return false;
    }
  }
  return true;
}

}  // namespace

// Reads from the descriptor's present position and leaves it open, as it belongs to the caller.
// `file` serves the messages only.
bool ReadProfileDescriptor(int fd, const std::string& file, Profile& profile, ProfileError& error,
                           std::string* read_text) {
  std::string text;
  if (!ReadDescriptorText(fd, file, text, error)) return false;
  // Handed over before parsing, so the caller has the text even when it turns out to be no valid
  // profile.
  if (read_text != nullptr) *read_text = text;
  return ParseProfile(text, file, profile, error);
}

// Like ReadProfileDescriptor, but opens the path itself through ReadProfileText, which also checks
// what kind of file it is.
bool ReadProfileFile(const std::string& path, Profile& profile, ProfileError& error,
                     std::string* read_text) {
  std::string text;
  if (!ReadProfileText(path, text, error)) return false;
  if (read_text != nullptr) *read_text = text;
  return ParseProfile(text, path, profile, error);
}

bool ReadProfileText(const std::string& path, std::string& text, ProfileError& error) {
  auto fail = [&](std::string why) {
    error = {.file = path, .line = 0, .key = {}, .text = std::move(why)};
    return false;
  };
  // Opened once and checked on the descriptor, so that what is checked is what is read. Opened
  // without waiting, so that a device node cannot hold the program up before it is checked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
    // Worked out before the descriptor is closed. If fstat failed, the zeroed mode is no directory
    // and the general text is used.
    const bool directory = S_ISDIR(info.st_mode);
    ::close(fd);
    return fail(directory ? std::strerror(EISDIR) : "not a regular file, a pipe or a FIFO");
  }
  // Spares reading a large file at all. ReadDescriptorText still counts, since the file can grow
  // after this check and a pipe has no useful size here.
  if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > kMaxProfileBytes) {
    ::close(fd);
    return fail("larger than a profile can be (" + std::to_string(kMaxProfileBytes / 1024) +
                " KiB)");
  }
  // A pipe's writer may not have written yet: from here on, wait for it.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const bool read = ReadDescriptorText(fd, path, text, error);
  ::close(fd);
  return read;
}

// What it writes has to pass ParseProfile again, so values take the forms that Reader checks. The
// origin's texts go through OneLine, because a line break in them would end the comment and leave
// the rest as TOML.
std::string FormatProfile(const Profile& profile, const ProfileOrigin& origin) {
  std::ostringstream out;
  out << "# brelin camera profile, written by " << OneLine(origin.program) << " from "
      << OneLine(origin.device) << " at " << Hex2(origin.address) << "\n";
  out << kFormatKey << " = " << kProfileFormat << "\n";
  if (profile.camera_type || profile.software_version) {
    out << "\n[" << kCameraTable << "]  # what it was read from; checked, never written\n";
    if (profile.camera_type) out << kTypeKey << " = " << Quoted(*profile.camera_type) << "\n";
    if (profile.software_version) {
      out << kVersionKey << " = " << Quoted(*profile.software_version) << "\n";
    }
  }
  out << "\n[" << kSettingsTable << "]  # the model's names and values\n";
  constexpr std::size_t kCommentColumn = 26;
  for (const Setting& setting : kSettings) {
    if (!Writable(setting) || !profile.Has(setting.id)) continue;
    const unsigned value = profile.Value(setting.id);
    std::string line(setting.name);
    // Reader refuses a whole file for one bad value, so writing this one as a setting would make
    // the profile unreadable.
    if (!IsValid(setting, value)) {
      // The camera holds what no write can set: say so, and leave the setting out.
      out << "# " << line << ": the camera holds " << FormatValue(setting, value)
          << ", which a profile cannot set (" << AcceptedValues(setting) << ")\n";
      continue;
    }
    line += " = ";
    switch (setting.kind) {
      case Kind::kNumber:
        // Hex with the setting's own number of digits. TOML reads it as a plain integer, which is
        // what Reader asks of a number.
        line += Hex0x(value, setting.digits);
        break;
      case Kind::kChoice:
        line += Quoted(FormatValue(setting, value));
        break;
      case Kind::kOnOff:
        line += value != 0 ? "true" : "false";
        break;
      case Kind::kText:
        break;
    }
    // Shorter lines are padded so that the comments line up. A longer one is never cut, as resize
    // would otherwise drop part of the value.
    if (line.size() < kCommentColumn) line.resize(kCommentColumn, ' ');
    line += setting.kind == Kind::kOnOff ? std::string("# true, false")
                                         : "# " + AcceptedValues(setting);
    out << line << "\n";
  }
  // The table's heading waits for the first stored byte, so a profile without raw registers gets
  // no empty [registers].
  bool any_register = false;
  for (const RegisterDescriptor& row : kRegisterMap) {
    const auto& byte = profile.registers[static_cast<std::size_t>(row.slot)];
    if (!byte) continue;
    if (!any_register) {
      out << "\n[" << kRegistersTable
          << "]  # every readable register as read; apply puts them back byte for byte\n";
      any_register = true;
    }
    char line[64];
    // Two hex digits without a prefix are the only key form that Reader takes for a register, so
    // 0x1F holding 5 becomes "1f = 0x05".
    std::snprintf(line, sizeof line, "%02x = 0x%02x", static_cast<unsigned>(row.register_address),
                  static_cast<unsigned>(*byte));
    out << line << (Restorable(row.slot) ? "" : "  # kept for the record, never written") << "\n";
  }
  return out.str();
}

// Returns 0 or an errno value. The text is first written in full to a file under no name or a
// temporary one, so a failed write leaves the file at `target` as it was.
int WriteTextFile(const std::string& path, std::string_view text, FileMode mode) {
  // A link is written through to its target; --no-clobber and a backup take no name that exists,
  // a link included.
  const std::string target = mode == FileMode::kReplace ? FollowLinks(path) : path;
  const std::string directory = DirectoryOf(target);
  // An unnamed file in the target's directory. If the program dies before the file is linked,
  // nothing is left behind, and 0666 is narrowed by the umask as for any new file.
  int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    if (const int code = WriteAll(fd, text); code != 0) {
      ::close(fd);
      return code;
    }
    // The unnamed file gets its name only now, complete.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int code = 0;
    // linkat never replaces a name that exists. In kNew mode the resulting EEXIST is therefore the
    // answer the caller gets, with no gap between a check and the creation.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      code = errno;
      if (code == EEXIST && mode == FileMode::kReplace) {
        // Named beside the old file, then renamed over it in one step.
        code = 0;
        for (int attempt = 0;; ++attempt) {
          const std::string spare = SpareName(target, attempt);
          if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, spare.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            // rename swaps the name in one step, so another program sees either the old file or
            // the new one. If it fails, the spare name is removed and the old file stays.
            if (::rename(spare.c_str(), target.c_str()) != 0) {
              code = errno;
              ::unlink(spare.c_str());
            }
            break;
          }
          // Only a spare name already taken is worth another try, and the count ends the search if
          // one after another is in use.
          if (errno != EEXIST || attempt > 100) {
            code = errno;
            break;
          }
        }
      }
    }
    ::close(fd);
    return code;
  }
  // These are the codes of a kernel or file system that does not know O_TMPFILE. Others, such as a
  // missing directory or no permission, go to the caller at once.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  // A file system without unnamed files: a named temporary one, linked or renamed into place.
  std::string temporary = target + ".XXXXXX";
  fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  // mkstemp creates the file for its owner alone. The umask can only be read by setting it, so it
  // is set and put straight back: with 022 the file ends at 0644, like one made by open.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  int code = WriteAll(fd, text);
  // close can report a late write error, which counts unless an earlier one is already held.
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0) {
    // link fails when the name exists, as kNew needs, while rename replaces it. After a rename the
    // temporary name is gone and the unlink below finds nothing, which does not touch `code`.
    if (mode == FileMode::kNew) {
      if (::link(temporary.c_str(), target.c_str()) != 0) code = errno;
    } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
      code = errno;
    }
  }
  ::unlink(temporary.c_str());
  return code;
}

bool WriteProfileFile(const std::string& path, const Profile& profile, const ProfileOrigin& origin,
                      std::string& error, FileMode mode, int* code) {
  const int result = WriteTextFile(path, FormatProfile(profile, origin), mode);
  // The raw errno value lets a caller tell an existing file from other failures. It is set on
  // success too, then 0, while `error` is filled only on failure.
  if (code != nullptr) *code = result;
  if (result == 0) return true;
  error = ErrnoText(path, result);
  return false;
}

bool Differs(const RegisterBytes& bytes, const Setting& setting, unsigned value) {
  // Both copies are held against the value, because ValueIn yields a single value and one stale
  // copy would go unnoticed.
  if (setting.rule == Rule::kTwoCopies) {
    return bytes[setting.slot] != value || bytes[setting.second_slot] != value;
  }
  return ValueIn(bytes, setting) != value;
}

std::string CameraValueText(const RegisterBytes& bytes, const Setting& setting) {
  std::string text = FormatValue(setting, ValueIn(bytes, setting));
  // Shows the second copy only when the two disagree, so that a reported difference is visible
  // even if the first copy matches the profile.
  if (setting.rule == Rule::kTwoCopies && bytes[setting.second_slot] != bytes[setting.slot]) {
    text += " (second copy " + FormatValue(setting, bytes[setting.second_slot]) + ")";
  }
  return text;
}

// Takes over values as the camera holds them, also ones no write could set. FormatProfile turns
// those into comments. Raw registers are left to BackupFromBytes.
Profile ProfileFromBytes(const RegisterBytes& bytes) {
  Profile profile;
  profile.camera_type = CameraTypeText(bytes[CameraIdent]);
  profile.software_version = VersionText(bytes[SoftwareVersion]);
  for (const Setting& setting : kSettings) {
    if (Writable(setting)) profile.Set(setting.id, ValueIn(bytes, setting));
  }
  return profile;
}

// A slot may be put back only if it can be read and written and a writable setting lives in it. A
// register that no such setting touches is not written by apply, even if the map calls it
// writable.
bool Restorable(int slot) {
  if (slot < 0 || slot >= kMapRows) return false;
  const RegisterDescriptor& row = kRegisterMap[static_cast<std::size_t>(slot)];
  if (row.readable == 0 || row.writable == 0) return false;
  for (const Setting& setting : kSettings) {
    if (Writable(setting) && Touches(setting, slot)) return true;
  }
  return false;
}

// Stores every readable register beside the decoded settings, so bits that belong to no setting
// are kept as well.
Profile BackupFromBytes(const RegisterBytes& bytes) {
  Profile profile = ProfileFromBytes(bytes);
  for (const RegisterDescriptor& row : kRegisterMap) {
    if (row.readable != 0) profile.registers[static_cast<std::size_t>(row.slot)] = bytes[row.slot];
  }
  return profile;
}

std::uint8_t ReadCamera(RegisterSlots& slots, RegisterBytes& bytes,
                        const ProgressFunction& progress) {
  int done = 0;
  // Reports 0 first, so that a display can show the total before the first bus access.
  if (progress) progress(done, kReadAccesses);
  const auto after_read = [&] {
    if (progress) progress(++done, kReadAccesses);
  };
  // The bus error has been shown; the rest of the camera is not read, and bytes keep theirs.
  if (slots.ReadMappedRows(after_read) != kNoFailedRow) return 1;
  // The bytes are handed over only after all the reads succeeded, so the caller never gets a mix
  // of new and old.
  bytes = slots.cache();
  return 0;
}

// Covers the settings the profile holds and ignores its raw registers. An empty result therefore
// does not mean that apply would have nothing to write.
std::vector<Difference> CompareWithCamera(const RegisterBytes& bytes, const Profile& profile) {
  std::vector<Difference> differences;
  for (const Setting& setting : kSettings) {
    if (!Writable(setting) || !profile.Has(setting.id)) continue;
    const unsigned value = profile.Value(setting.id);
    if (!Differs(bytes, setting, value)) continue;
    differences.push_back({.id = setting.id,
                           .camera = CameraValueText(bytes, setting),
                           .profile = FormatValue(setting, value)});
  }
  return differences;
}

std::string CameraDescription(const RegisterBytes& bytes) {
  return CameraTypeText(bytes[CameraIdent]) + " " + VersionText(bytes[SoftwareVersion]);
}

std::optional<std::string> OtherCameraQuestion(const RegisterBytes& bytes, const Profile& profile) {
  const std::string type = CameraTypeText(bytes[CameraIdent]);
  const std::string version = VersionText(bytes[SoftwareVersion]);
  // A field the profile does not have raises no question, so a profile without [camera] is applied
  // without asking.
  const bool other_type = profile.camera_type && *profile.camera_type != type;
  const bool other_version = profile.software_version && *profile.software_version != version;
  if (!other_type && !other_version) return std::nullopt;
  std::string from;
  if (profile.camera_type) from = *profile.camera_type;
  // The space goes in only when a type came before, so a profile with just a version leaves no gap
  // in the sentence.
  if (profile.software_version) from += (from.empty() ? "" : " ") + *profile.software_version;
  return "The profile was read from a camera " + OneLine(from) + ", this camera is " + type + " " +
         version + ". Apply it anyway?";
}

// Works on bytes alone, with no bus traffic, so it can also serve to show what an apply would do.
// The plan keeps the order of Compose, on which the rule of modes before values rests.
std::vector<PlannedWrite> PlanApply(const RegisterBytes& bytes, const Profile& profile,
                                    std::vector<Id>* changed) {
  const Composition composition = Compose(bytes, profile);
  std::vector<PlannedWrite> plan;
  for (int slot : composition.order) {
    if (composition.bytes[slot] == bytes[slot]) continue;
    plan.push_back({.slot = slot, .before = bytes[slot], .byte = composition.bytes[slot]});
  }
  if (changed != nullptr) *changed = composition.changed;
  return plan;
}

namespace {
// Of the settings that change, those whose registers were all written, and those that were not.
void SortWritten(const std::vector<PlannedWrite>& plan, ApplyReport& report) {
  // Built anew from written_slots. A setting counts as written only if each of its registers in
  // the plan went out: with two registers and a failure at the second, it is listed as not
  // written. Registers outside the plan already held their byte and are not asked for.
  report.written.clear();
  report.not_written.clear();
  for (Id id : report.changed) {
    const Setting& setting = Get(id);
    bool all = true;
    for (const PlannedWrite& write : plan) {
      if (Touches(setting, write.slot) &&
          std::find(report.written_slots.begin(), report.written_slots.end(), write.slot) ==
              report.written_slots.end()) {
        all = false;
      }
    }
    (all ? report.written : report.not_written).push_back(id);
  }
}
}  // namespace

bool WritePlan(RegisterSlots& slots, const std::vector<PlannedWrite>& plan,
               const StopFunction& stop, ApplyReport& report,
               const std::function<void()>& after_access) {
  bool complete = true;
  for (const PlannedWrite& write : plan) {
    // Asked before each write, so a stop falls between two registers and never inside an access.
    if (stop && stop()) {
      report.outcome = ApplyOutcome::kInterrupted;
      complete = false;
      break;
    }
    // A failed write ends the plan, and its slot stays out of written_slots, as what the camera
    // holds there is unknown.
    if (slots.WriteSlot(write.slot, write.byte) != 0) {
      report.outcome = ApplyOutcome::kBusFailure;
      complete = false;
      break;
    }
    ++report.writes;
    report.written_slots.push_back(write.slot);
    if (after_access) after_access();
  }
  // Runs after a break too, so the report names both groups for a plan that was cut short.
  SortWritten(plan, report);
  return complete;
}

bool ReadBack(RegisterSlots& slots, const StopFunction& stop, ApplyReport& report,
              const std::function<void()>& after_access) {
  // The bytes written are taken from the cache before the first read, because ReadSlot puts what
  // it reads into the cache. Taken later, a wrong byte would be compared with itself.
  const RegisterBytes expected = [&] {
    RegisterBytes bytes{};
    for (int slot : report.written_slots) bytes[slot] = slots.GetSlot(slot);
    return bytes;
  }();
  for (std::size_t i = 0; i < report.written_slots.size(); ++i) {
    const int slot = report.written_slots[i];
    const bool stopped = stop && stop();
    std::uint8_t read = 0;
    if (stopped || slots.ReadSlot(slot, read) != 0) {
      report.outcome = stopped ? ApplyOutcome::kInterrupted : ApplyOutcome::kBusFailure;
      // The slot at hand counts as unverified along with those after it: of slots 3, 5 and 9, a
      // stop before 5 leaves 5 and 9.
      report.unverified_slots.assign(report.written_slots.begin() + static_cast<std::ptrdiff_t>(i),
                                     report.written_slots.end());
      return false;
    }
    if (read != expected[slot]) {
      // A mismatch is noted and the loop goes on, so the report covers all written registers.
      report.mismatches.push_back({.slot = slot, .written = expected[slot], .read = read});
    }
    if (after_access) after_access();
  }
  // The return value says that every register was read back, not that every byte agreed. On a stop
  // or a bus failure the outcome names that instead, though mismatches found before it stay in the
  // list.
  if (!report.mismatches.empty()) report.outcome = ApplyOutcome::kMismatch;
  return true;
}

// Reads the camera, asks if it is another one, plans, lets the caller keep the old state, then
// writes and reads back. Nothing is written before both hooks have agreed, and each early return
// leaves the reason in `outcome`.
ApplyReport ApplyProfile(RegisterSlots& slots, const Profile& profile, const ApplyHooks& hooks) {
  ApplyReport report;
  // Register accesses: those done, and those planned so far.
  int done = 0;
  int planned = kReadAccesses;
  const auto tell = [&] {
    if (hooks.progress) hooks.progress(done, planned);
  };
  const auto count = [&] {
    ++done;
    tell();
  };
  const ProgressFunction count_read = [&](int read, int) {
    // ReadCamera opens with a report of 0, which stands for no access and must not be counted.
    if (read > 0) count();
  };
  // Read.
  tell();
  if (ReadCamera(slots, report.before, count_read) != 0) {
    report.outcome = ApplyOutcome::kReadFailed;
    return report;
  }
  if (const auto question = OtherCameraQuestion(report.before, profile)) {
    // Without a confirm hook there is nobody to ask, and a profile from another camera is refused.
    if (!hooks.confirm || !hooks.confirm(*question)) {
      report.outcome = ApplyOutcome::kRefused;
      return report;
    }
  }
  // Plan.
  const std::vector<PlannedWrite> plan = PlanApply(report.before, profile, &report.changed);
  // The camera already matches, so the keep hook is not called. DescribeApply recognises this case
  // by writes being 0.
  if (plan.empty()) return report;
  // The last point at which the old state can be stored, with the bytes as read and the settings
  // about to change. If the hook returns false, all of those are reported as not written.
  if (hooks.keep && !hooks.keep(report.before, report.changed)) {
    report.outcome = ApplyOutcome::kRefused;
    report.not_written = report.changed;
    return report;
  }
  // Each planned register costs one write and one read back, so four registers add eight accesses
  // to the total.
  planned += 2 * static_cast<int>(plan.size());
  // Write, then read back.
  if (WritePlan(slots, plan, hooks.stop, report, count)) {
    ReadBack(slots, hooks.stop, report, count);
  }
  if (report.outcome == ApplyOutcome::kBusFailure) {
    // What the camera holds now is not what the cache says: read it all again. A failure here
    // has been shown too; the cache then keeps what the reads before it found.
    planned = done + kReadAccesses;
    // Only the refreshed cache matters here. The bytes are dropped, and report.before keeps the
    // state from before the writes for UndoProfile.
    RegisterBytes after{};
    ReadCamera(slots, after, count_read);
  }
  // A stop or a failure leaves accesses undone that will never be.
  done = planned;
  // The count has been set to the total just above, so a progress display ends full on this path.
  tell();
  return report;
}

// Holds the former value of each setting that changed, and no raw registers. It goes through
// ApplyProfile like any other profile, and without camera fields it raises no question there.
Profile UndoProfile(const ApplyReport& report) {
  Profile undo;
  for (Id id : report.changed) undo.Set(id, ValueIn(report.before, Get(id)));
  return undo;
}

std::string SettingNames(const std::vector<Id>& ids) {
  if (ids.empty()) return "none";
  std::string names;
  for (Id id : ids) {
    if (!names.empty()) names += ", ";
    names += Get(id).name;
  }
  return names;
}

namespace {
// A register can carry several settings, so a fault in one slot is told with the names of all
// writable settings in it.
std::string SlotSettingNames(int slot) {
  std::vector<Id> ids;
  for (const Setting& setting : kSettings) {
    if (Writable(setting) && Touches(setting, slot)) ids.push_back(setting.id);
  }
  return SettingNames(ids);
}
}  // namespace

std::string RegisterNames(const std::vector<int>& slots) {
  if (slots.empty()) return "none";
  std::string text;
  for (int slot : slots) {
    char number[8];
    // Takes the slot as the row number of kRegisterMap, as Restorable does, so the rows have to
    // stay in slot order.
    std::snprintf(
        number, sizeof number, "%02x",
        static_cast<unsigned>(kRegisterMap[static_cast<std::size_t>(slot)].register_address));
    if (!text.empty()) text += ", ";
    text += std::string(number) + " (" + SlotSettingNames(slot) + ")";
  }
  return text;
}

std::string DescribeApply(const ApplyReport& report, const std::string& profile) {
  auto slot_names = [](int slot) { return SlotSettingNames(slot); };
  auto unverified = [&report] {
    // Empty when all written registers were read back, or when the run ended before the read-back
    // began, and then no line is added.
    return report.unverified_slots.empty()
               ? std::string()
               : "\nwritten, not read back: " + RegisterNames(report.unverified_slots);
  };
  switch (report.outcome) {
    case ApplyOutcome::kReadFailed:
      return profile + ": the camera could not be read; nothing was written";
    case ApplyOutcome::kRefused:
      return profile + ": nothing was written";
    case ApplyOutcome::kApplied:
      // No failure and no write means that the plan was empty.
      if (report.writes == 0) return profile + ": the camera already holds these settings";
      return profile + ": set " + SettingNames(report.written) + " (" +
             std::to_string(report.writes) + (report.writes == 1 ? " register)" : " registers)");
    case ApplyOutcome::kMismatch: {
      std::string text = profile + ": set " + SettingNames(report.written) + ", but";
      // One line for each register that disagrees, with both bytes, after the list of settings
      // whose writes the bus accepted.
      for (const Mismatch& mismatch : report.mismatches) {
        text += "\nregister " + Hex2(kRegisterMap[mismatch.slot].register_address) + " (" +
                slot_names(mismatch.slot) + ") reads back " + Hex0x(mismatch.read, 2) +
                " instead of " + Hex0x(mismatch.written, 2);
      }
      return text;
    }
    case ApplyOutcome::kBusFailure:
      return profile + ": stopped at a bus failure\nwritten: " + SettingNames(report.written) +
             "\nnot written: " + SettingNames(report.not_written) + unverified();
    case ApplyOutcome::kInterrupted:
      return profile + ": interrupted\nwritten: " + SettingNames(report.written) +
             "\nnot written: " + SettingNames(report.not_written) + unverified();
  }
  // Reached only by a value outside the enumeration, since each outcome above returns.
  return {};
}

}  // namespace brelin::camera
