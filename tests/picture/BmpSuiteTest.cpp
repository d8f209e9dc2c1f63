// The reader over the public BMP Suite (VELMORA_CORPUS_DIR/bmpsuite): every good
// file decodes to the pixel hash its manifest expects, every questionable or bad
// file gives a picture or one of the reader's errors as the manifest's
// strict_reader verdict says (deviations listed below, with reasons), and the
// whole outcome matches the golden table tests/picture/bmpsuite_golden.csv
// (file,width,height,error,sha256), so any change shows in a diff. The suite's
// files are kept in tests/data/bmpsuite.
//
// Regenerate the table after a deliberate change, then review `git diff`:
//   VELMORA_REGENERATE_GOLDEN=1 <build>/tests/picture/bmp_suite
// The hash is SHA-256 over width*height*3 bytes, blue, green, red, rows top down:
// the manifest's pixel hash.
#include "picture/Sha256.h"
#include "picture/TBitmap.h"
#include "platform/Exception.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string kSuite = std::string(VELMORA_CORPUS_DIR) + "/bmpsuite";
const std::string kGolden = std::string(VELMORA_SOURCE_DIR) + "/tests/picture/bmpsuite_golden.csv";

// Where we part from the manifest's strict_reader verdict, and why.
const std::map<std::string, std::string> kOwnVerdicts = {
    // The reader handles the alpha-bitfields form (alpha ignored) as asked of it; it is
    // BI_BITFIELDS with a fourth mask, and the picture equals q/rgba32h56's.
    {"q/rgba32abf.bmp", "accept"},
};

// A string field of a manifest object, or "" where it is missing or not a string.
std::string Field(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return "";
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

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
    std::error_code error;
    std::filesystem::directory_iterator listing(kSuite + "/" + folder, error);
    EXPECT_FALSE(error) << "cannot list " << kSuite << "/" << folder << ": " << error.message();
    for (const auto& entry : listing) {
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
  const nlohmann::json manifest = nlohmann::json::parse(in);
  const auto files = manifest.find("files");
  ASSERT_TRUE(files != manifest.end() && files->is_array() && files->size() >= 90u);
  int good = 0;
  for (const nlohmann::json& entry : *files) {
    const std::string file = Field(entry, "file");
    const TOutcome outcome = Decode(file);
    const std::string expected = Field(entry.value("expected", nlohmann::json()), "sha256");
    std::string verdict = Field(entry.value("strict_reader", nlohmann::json()), "verdict");
    if (const auto own = kOwnVerdicts.find(file); own != kOwnVerdicts.end()) verdict = own->second;
    if (Field(entry, "class") == "g") {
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
    if (outcome.error.empty() && !expected.empty()) {
      // The manifest's hashes follow round(v * 255 / max), as the reader widens,
      // so even the files with a tolerance of 1 against their reference match exactly.
      EXPECT_EQ(outcome.sha256, expected);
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
