#include "export/OutputPath.h"

#include "platform/DirectorySearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The separator the merge adds where a directory does not end in one.
const std::string S(1, kPathSeparator);

struct TRow {
  std::string source;
  std::string previewBmp;  // suffix "_mlt", extension "bmp"
  std::string raw;         // no suffix, "raw"
  std::string mlt;         // no suffix, "mlt"
};

void CheckRows(const std::vector<TRow>& rows) {
  for (const TRow& row : rows) {
    EXPECT_EQ(OutputPath(row.source, "_mlt", "bmp"), row.previewBmp) << row.source;
    EXPECT_EQ(OutputPath(row.source, "", "raw"), row.raw) << row.source;
    EXPECT_EQ(OutputPath(row.source, "", "mlt"), row.mlt) << row.source;
  }
}

TEST(OutputPath, DocumentedExamples) {
  CheckRows({
      {"C:\\Pictures\\castle.bmp", "C:\\Pictures\\castle_mlt.bmp", "C:\\Pictures\\castle.raw",
       "C:\\Pictures\\castle.mlt"},
      {".\\castle.bmp", ".\\castle_mlt.bmp", ".\\castle.raw", ".\\castle.mlt"},
      {"C:\\Pictures\\castle.old.bmp", "C:\\Pictures\\castle.old_mlt.bmp", "C:\\Pictures\\castle.old.raw",
       "C:\\Pictures\\castle.old.mlt"},
      {"C:\\Pictures\\castle", "C:\\Pictures\\castle_mlt.bmp", "C:\\Pictures\\castle.raw",
       "C:\\Pictures\\castle.mlt"},
      {"D:\\my.pics\\castle", "D:\\my.pics\\castle_mlt.bmp", "D:\\my.pics\\castle.raw",
       "D:\\my.pics\\castle.mlt"},
      {"C:/Pictures/castle.BMP", "C:/Pictures/castle_mlt.bmp", "C:/Pictures/castle.raw",
       "C:/Pictures/castle.mlt"},
      {"C:castle.bmp", "C:castle_mlt.bmp", "C:castle.raw", "C:castle.mlt"},
      {"", "_mlt.bmp", ".raw", ".mlt"},
  });
}

TEST(OutputPath, DotsSeparatorsAndDrives) {
  CheckRows({
      // A root listed with its own trailing separator: the doubled one is kept.
      {"C:\\\\castle.bmp", "C:\\\\castle_mlt.bmp", "C:\\\\castle.raw", "C:\\\\castle.mlt"},
      {"./pics//castle.bmp", "./pics//castle_mlt.bmp", "./pics//castle.raw", "./pics//castle.mlt"},
      {"/home/ann/castle.bmp", "/home/ann/castle_mlt.bmp", "/home/ann/castle.raw", "/home/ann/castle.mlt"},
      {"castle.bmp", "castle_mlt.bmp", "castle.raw", "castle.mlt"},  // no directory at all
      {"castle_mlt.bmp", "castle_mlt_mlt.bmp", "castle_mlt.raw", "castle_mlt.mlt"},
      {"a.b.c.bmp", "a.b.c_mlt.bmp", "a.b.c.raw", "a.b.c.mlt"},
      {"my.pics/castle", "my.pics/castle_mlt.bmp", "my.pics/castle.raw", "my.pics/castle.mlt"},
      {"C:\\P\\.bmp", "C:\\P\\_mlt.bmp", "C:\\P\\.raw", "C:\\P\\.mlt"},  // the name is empty
      // "." and ".." are directories, and "." also in front of an extension;
      // the merge then adds the native separator after them.
      {".", "." + S + "_mlt.bmp", "." + S + ".raw", "." + S + ".mlt"},
      {"..", ".." + S + "_mlt.bmp", ".." + S + ".raw", ".." + S + ".mlt"},
      {"C:\\P\\.", "C:\\P\\." + S + "_mlt.bmp", "C:\\P\\." + S + ".raw", "C:\\P\\." + S + ".mlt"},
      {"..\\..bmp", "..\\." + S + "_mlt.bmp", "..\\." + S + ".raw", "..\\." + S + ".mlt"},
      // A ".." in front of an extension stays the name, so the outputs of the
      // picture "...bmp" stay beside it instead of going to the parent.
      {"pics/...", "pics/.._mlt.bmp", "pics/...raw", "pics/...mlt"},
      {"par/q/...bmp", "par/q/.._mlt.bmp", "par/q/...raw", "par/q/...mlt"},
      // A colon counts only as the second byte.
      {"C:", "C:_mlt.bmp", "C:.raw", "C:.mlt"},
      {"ab:c.bmp", "ab:c_mlt.bmp", "ab:c.raw", "ab:c.mlt"},
      {"\\:x.bmp", "\\:x_mlt.bmp", "\\:x.raw", "\\:x.mlt"},
      // Bytes that are not UTF-8 and case are kept as they are.
      {"D:\\Bilder\\\xE4pfel.BMP", "D:\\Bilder\\\xE4pfel_mlt.bmp", "D:\\Bilder\\\xE4pfel.raw",
       "D:\\Bilder\\\xE4pfel.mlt"},
  });
}

TEST(OutputPath, ExtensionIsLowerCaseWithOneDot) {
  EXPECT_EQ(OutputPath("x\\castle.bmp", "", "MLT"), "x\\castle.mlt");
  EXPECT_EQ(OutputPath("x\\castle.bmp", "", ".Raw"), "x\\castle.raw");
  EXPECT_EQ(OutputPath("x\\castle.bmp", "_A", ""), "x\\castle_A");
}

TEST(OutputPath, LongPathsAreUsedWhole) {
  const std::string directory = "C:\\" + std::string(150, 'd') + "\\" + std::string(130, 'e') + "\\";
  const std::string name(260, 'n');  // longer than any one component may be on Windows
  const std::string source = directory + name + ".bmp";
  ASSERT_GT(source.size(), 300u);
  EXPECT_EQ(OutputPath(source, "_mlt", "bmp"), directory + name + "_mlt.bmp");
  EXPECT_EQ(OutputPath(source, "", "raw"), directory + name + ".raw");
}

}  // namespace
