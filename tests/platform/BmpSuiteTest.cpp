// The reader over the public BMP Suite (VELMORA_CORPUS_DIR/bmpsuite): every good
// file decodes to the pixel hash its manifest expects, every questionable or bad
// file gives a picture or one of the reader's errors as the manifest's
// strict_reader verdict says (deviations listed below, with reasons), and the
// whole outcome matches the golden table tests/platform/bmpsuite_golden.csv
// (file,width,height,error,sha256), so any change shows in a diff.
//
// Regenerate the table after a deliberate change, then review `git diff`:
//   VELMORA_REGENERATE_GOLDEN=1 <build>/tests/platform/bmp_suite
// The hash is SHA-256 over width*height*3 bytes, blue, green, red, rows top down:
// the manifest's pixel hash.
#include "platform/Exception.h"
#include "platform/Sha256.h"
#include "platform/TBitmap.h"
#include "platform/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

const std::string kSuite = std::string(VELMORA_CORPUS_DIR) + "/bmpsuite";
const std::string kGolden = std::string(VELMORA_SOURCE_DIR) + "/tests/platform/bmpsuite_golden.csv";

// Where we part from the manifest's strict_reader verdict, and why.
const std::map<std::string, std::string> kOwnVerdicts = {
    // The reader handles the alpha-bitfields form (alpha ignored) as asked of it; it is
    // BI_BITFIELDS with a fourth mask, and the picture equals q/rgba32h56's.
    {"q/rgba32abf.bmp", "accept"},
};

// A small JSON reader, enough for the manifest.
struct TJson {
  enum { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  std::string text;  // string, or a number's digits
  std::vector<TJson> items;
  std::map<std::string, TJson> fields;
  const TJson* Get(const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
  }
  std::string String(const std::string& key) const {
    const TJson* v = Get(key);
    return v && (v->kind == kString || v->kind == kNumber) ? v->text : "";
  }
};

class TJsonParser {
 public:
  explicit TJsonParser(std::string text) : s_(std::move(text)) {}
  TJson Parse() {
    TJson value = Value();
    Space();
    if (p_ != s_.size()) Fail();
    return value;
  }

 private:
  [[noreturn]] void Fail() { throw std::runtime_error("manifest.json: bad JSON at " + std::to_string(p_)); }
  void Space() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  bool Eat(char c) {
    Space();
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  std::string Str() {
    if (!Eat('"')) Fail();
    std::string out;
    while (p_ < s_.size() && s_[p_] != '"') {
      char c = s_[p_++];
      if (c == '\\') {
        if (p_ >= s_.size()) Fail();
        c = s_[p_++];
        if (c == 'u') {  // the manifest's text is ASCII; keep BMP code points as UTF-8
          const unsigned code = unsigned(std::stoul(s_.substr(p_, 4), nullptr, 16));
          p_ += 4;
          if (code < 0x80) {
            out.push_back(char(code));
          } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
          } else {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
          }
          continue;
        }
        c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
      }
      out.push_back(c);
    }
    if (!Eat('"')) Fail();
    return out;
  }
  TJson Value() {
    Space();
    if (p_ >= s_.size()) Fail();
    TJson v;
    const char c = s_[p_];
    if (c == '{') {
      ++p_;
      v.kind = TJson::kObject;
      if (Eat('}')) return v;
      do {
        std::string key = Str();
        if (!Eat(':')) Fail();
        v.fields[key] = Value();
      } while (Eat(','));
      if (!Eat('}')) Fail();
    } else if (c == '[') {
      ++p_;
      v.kind = TJson::kArray;
      if (Eat(']')) return v;
      do v.items.push_back(Value());
      while (Eat(','));
      if (!Eat(']')) Fail();
    } else if (c == '"') {
      v.kind = TJson::kString;
      v.text = Str();
    } else if (s_.compare(p_, 4, "true") == 0 || s_.compare(p_, 5, "false") == 0) {
      v.kind = TJson::kBool;
      v.text = s_[p_] == 't' ? "true" : "false";
      p_ += v.text.size();
    } else if (s_.compare(p_, 4, "null") == 0) {
      p_ += 4;
    } else {
      v.kind = TJson::kNumber;
      const size_t start = p_;
      while (p_ < s_.size() &&
             (std::isdigit(static_cast<unsigned char>(s_[p_])) || std::strchr("+-.eE", s_[p_])))
        ++p_;
      if (p_ == start) Fail();
      v.text = s_.substr(start, p_ - start);
    }
    return v;
  }
  std::string s_;
  size_t p_ = 0;
};

struct TOutcome {
  int width = 0;
  int height = 0;
  std::string error;  // empty: decoded
  std::string sha256;
  std::string Row(const std::string& file) const {
    return file + "," + std::to_string(width) + "," + std::to_string(height) + "," + error + "," + sha256;
  }
};

std::string PixelHash(const TBitmap& bitmap) {
  TSha256 hash;
  for (int y = 0; y < bitmap.Height(); ++y) hash.Update(bitmap.ScanLine(y), size_t(bitmap.Width()) * 3);
  return hash.HexDigest();
}

TOutcome Decode(const std::string& file) {
  TOutcome outcome;
  TBitmap bitmap;
  try {
    bitmap.LoadFromFile(kSuite + "/" + file);
  } catch (const Exception& e) {
    outcome.error = e.what();
    return outcome;
  }
  outcome.width = bitmap.Width();
  outcome.height = bitmap.Height();
  outcome.sha256 = PixelHash(bitmap);
  // The in-memory path must agree with the file path.
  const std::string bytes = ReadBytes(kSuite + "/" + file);
  TBitmap fromBytes;
  fromBytes.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_TRUE(fromBytes == bitmap) << file;
  return outcome;
}

bool IsReaderError(const std::string& error) {
  if (error == "Bitmap image is not valid" || error == "Stream read error") return true;
  try {
    TBitmap::CheckSize(TBitmap::kMaxDimension + 1, 1);
  } catch (const Exception& e) {
    const std::string limit = e.what();
    return error.rfind(limit.substr(0, limit.find(':')), 0) == 0;  // "Picture too large: ..."
  }
  return false;
}

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"g", "q", "b", "x"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kSuite + "/" + folder)) {
      if (entry.path().extension() == ".bmp")
        files.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(BmpSuite, Sha256MatchesKnownDigests) {
  const std::string abc = "abc";
  EXPECT_EQ(Sha256Hex(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Sha256Hex(reinterpret_cast<const uint8_t*>(two.data()), two.size()),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  TSha256 million;
  const std::string a(1000, 'a');
  for (int i = 0; i < 1000; ++i) million.Update(reinterpret_cast<const uint8_t*>(a.data()), a.size());
  EXPECT_EQ(million.HexDigest(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(BmpSuite, FollowsTheManifest) {
  std::ifstream in(kSuite + "/manifest.json");
  ASSERT_TRUE(in.is_open()) << "no corpus at " << kSuite;
  std::stringstream text;
  text << in.rdbuf();
  const TJson manifest = TJsonParser(text.str()).Parse();
  const TJson* files = manifest.Get("files");
  ASSERT_TRUE(files && files->items.size() >= 90u);
  int good = 0;
  for (const TJson& entry : files->items) {
    const std::string file = entry.String("file");
    const TOutcome outcome = Decode(file);
    const TJson* expected = entry.Get("expected");
    const TJson* strict = entry.Get("strict_reader");
    std::string verdict = strict ? strict->String("verdict") : "";
    if (const auto own = kOwnVerdicts.find(file); own != kOwnVerdicts.end()) verdict = own->second;
    if (entry.String("class") == "g") {
      verdict = "accept";
      ++good;
    }
    SCOPED_TRACE(file + " (" + verdict + ")");
    if (!outcome.error.empty()) {
      EXPECT_TRUE(IsReaderError(outcome.error)) << outcome.error;
    }
    if (verdict == "accept") {
      EXPECT_EQ(outcome.error, "");
    }
    if (verdict == "refuse") {
      EXPECT_NE(outcome.error, "");
    }
    if (outcome.error.empty() && expected && !expected->String("sha256").empty()) {
      // The manifest's hashes follow round(v * 255 / max), as the reader widens,
      // so even the files with a tolerance of 1 against their reference match exactly.
      EXPECT_EQ(outcome.sha256, expected->String("sha256"));
    }
  }
  EXPECT_EQ(good, 27);
  // Our own verdict for rgba32abf: the same picture as the 56-byte-header file.
  EXPECT_EQ(Decode("q/rgba32abf.bmp").sha256, Decode("q/rgba32h56.bmp").sha256);
}

TEST(BmpSuite, MatchesTheGoldenTable) {
  std::string table = "file,width,height,error,sha256\n";
  for (const std::string& file : SuiteFiles()) table += Decode(file).Row(file) + "\n";
  if (std::getenv("VELMORA_REGENERATE_GOLDEN") != nullptr) {
    std::ofstream(kGolden, std::ios::binary) << table;
    GTEST_SKIP() << "wrote " << kGolden;
  }
  const std::string golden = ReadBytes(kGolden);
  ASSERT_FALSE(golden.empty()) << "missing " << kGolden;
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> want = lines(golden);
  const std::vector<std::string> got = lines(table);
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    EXPECT_EQ(i < got.size() ? got[i] : "(none)", i < want.size() ? want[i] : "(none)");
  }
}

}  // namespace
