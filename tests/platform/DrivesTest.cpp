// The drives and the directory list's model, without windows: which mounts are
// drives, the path's normal form, the entries for a directory, the error
// texts, and each drive's current directory.
#include <gtest/gtest.h>

#include "platform/DirectorySearch.h"
#include "platform/DirectoryTree.h"
#include "platform/Drives.h"
#include "platform/Exception.h"
#include "support/TempDirectory.h"

#include <bit>
#include <cerrno>
#include <map>
#include <set>
#include <utility>

namespace {
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

std::vector<std::string> Names(const std::vector<TDirectoryItem>& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.name);
  return names;
}
}  // namespace

#ifdef _WIN32
TEST(Drives, ThisMachineListsItsDriveLettersSystemDriveFirst) {
  const auto drives = ListDrives();
  ASSERT_FALSE(drives.empty());
  std::string windows(MAX_PATH + 1, '\0');
  windows.resize(GetWindowsDirectoryA(windows.data(), UINT(windows.size())));
  ASSERT_GE(windows.size(), 3u);
  EXPECT_EQ(drives[0].root[0] | 0x20, windows[0] | 0x20) << "the system's drive comes first";
  const DWORD letters = GetLogicalDrives();
  std::set<std::string> roots;
  for (const auto& drive : drives) {
    ASSERT_EQ(drive.root.size(), 3u) << drive.root;
    const char letter = drive.root[0];
    EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << drive.root;
    EXPECT_EQ(drive.root.substr(1), ":\\");
    EXPECT_EQ(drive.name, std::string(1, char(letter | 0x20)) + ":");
    EXPECT_TRUE(letters & (DWORD(1) << (letter - 'A'))) << drive.root << " is not in use";
    EXPECT_TRUE(roots.insert(drive.root).second) << drive.root << " twice";
    const std::map<UINT, TDriveKind> kinds{{DRIVE_REMOTE, TDriveKind::Network},
                                           {DRIVE_CDROM, TDriveKind::CdRom},
                                           {DRIVE_FIXED, TDriveKind::Fixed},
                                           {DRIVE_REMOVABLE, TDriveKind::Removable},
                                           {DRIVE_RAMDISK, TDriveKind::Ram}};
    const auto kind = kinds.find(GetDriveTypeA(drive.root.c_str()));
    if (kind != kinds.end()) {
      EXPECT_EQ(drive.kind, kind->second) << drive.root;
    }
  }
  EXPECT_EQ(roots.size(), size_t(std::popcount(letters)));
}

#else
TEST(MountTable, FieldsAreReadWithTheirEscapesDecoded) {
  const auto mounts = ParseMountTable(
      "/dev/sdb1 /media/ann/My\\040Stick vfat rw,nosuid 0 0\n"
      "\n"
      "server:/export /mnt/back\\134slash nfs4 rw 0 0\n"
      "broken-line-with-two fields\n");
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].device, "/dev/sdb1");
  EXPECT_EQ(mounts[0].mountPoint, "/media/ann/My Stick");
  EXPECT_EQ(mounts[0].type, "vfat");
  EXPECT_EQ(mounts[1].mountPoint, "/mnt/back\\slash");
}

TEST(MountTable, DrivesAreTheRealFileSystemsRootFirstWithKindAndLabel) {
  const auto mounts = ParseMountTable(
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "devtmpfs /dev devtmpfs rw 0 0\n"
      "tmpfs /dev/shm tmpfs rw 0 0\n"
      "cgroup /sys/fs/cgroup/cpu cgroup rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw 0 0\n"
      "/dev/sdc1 /run/media/ann/CAMERA vfat rw 0 0\n"
      "/dev/loop3 /snap/core/123 squashfs ro 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "nas:/export/pictures /mnt/nas nfs4 rw 0 0\n"
      "//winbox/share /mnt/win cifs rw 0 0\n"
      "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
      "/dev/sdb1 /media/stick vfat rw 0 0\n"
      "/dev/sdd1 /mnt/x ext4 rw 0 0\n"
      "/dev/sde1 /mnt/x xfs rw 0 0\n"  // mounted over: the last one is seen
      "systemd-1 /mnt/auto autofs rw 0 0\n"
      "/dev/mapper/vg-srv /srv ext4 rw 0 0\n");
  const auto labelOf = [](const std::string& device) {
    return device == "/dev/sda1" ? std::string("SYSTEM") : device == "/dev/sdb1" ? std::string("STICK") : "";
  };
  const auto removable = [](const std::string& device) { return device == "/dev/sdb1"; };
  const std::vector<TDrive> expected{
      {"/", "/", "SYSTEM", TDriveKind::Fixed},
      {"/home", "/home", "sda2", TDriveKind::Fixed},
      {"/media/cdrom", "/media/cdrom", "sr0", TDriveKind::CdRom},
      {"/media/stick", "/media/stick", "STICK", TDriveKind::Removable},
      {"/mnt/nas", "/mnt/nas", "nas:/export/pictures", TDriveKind::Network},
      {"/mnt/win", "/mnt/win", "//winbox/share", TDriveKind::Network},
      {"/mnt/x", "/mnt/x", "sde1", TDriveKind::Fixed},
      {"/run/media/ann/CAMERA", "/run/media/ann/CAMERA", "", TDriveKind::Removable},
      {"/srv", "/srv", "vg-srv", TDriveKind::Fixed},
      {"/tmp", "/tmp", "tmpfs", TDriveKind::Ram},
  };
  EXPECT_EQ(DrivesOfMounts(mounts, labelOf, removable), expected);
}

TEST(MountTable, RootIsThereEvenWhenTheTableLacksIt) {
  const auto none = [](const std::string&) { return std::string(); };
  const auto no = [](const std::string&) { return false; };
  const auto drives = DrivesOfMounts(ParseMountTable("/dev/sdb1 /data ext4 rw 0 0\n"), none, no);
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].root, "/");
  EXPECT_EQ(drives[1].root, "/data");
  EXPECT_EQ(DrivesOfMounts({}, none, no).size(), 1u);
}

TEST(MountTable, ThisMachineListsItsRootFirstAndNoSystemTrees) {
  const auto drives = ListDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0].root, "/");
  std::set<std::string> roots;
  for (const auto& drive : drives) {
    EXPECT_TRUE(roots.insert(drive.root).second) << drive.root << " twice";
    for (const std::string tree : {"/proc", "/sys", "/dev"}) {
      EXPECT_FALSE(drive.root == tree || drive.root.rfind(tree + "/", 0) == 0) << drive.root;
    }
  }
}
#endif

TEST(DirectoryTree, NormalForm) {
  struct TCase {
    std::string path, working, expected;
  };
#ifdef _WIN32
  const std::vector<TCase> cases{
      {"C:\\", "", "C:\\"},
      {"C:\\a\\b\\", "", "C:\\a\\b"},
      {"c:/a//b\\\\c", "", "c:\\a\\b\\c"},
      {"C:\\a\\.\\b\\..\\c", "", "C:\\a\\c"},
      {"C:\\..\\..", "", "C:\\"},
      {"x", "C:\\w", "C:\\w\\x"},
      {"..\\y\\.", "C:\\w\\z", "C:\\w\\y"},
      {"", "C:\\w", "C:\\w"},
      {"\\top", "D:\\w", "D:\\top"},  // rooted on the working directory's drive
      {"E:name", "C:\\w", "E:\\name"},
      {"\\\\server\\share", "", "\\\\server\\share\\"},
      {"//server/share/a/../..", "", "\\\\server\\share\\"},
      {"\\\\server", "", ""},  // a server without a share is no root
      {"x", "", ""},
  };
#else
  const std::vector<TCase> cases{
      {"/", "", "/"},      {"/a/b/", "", "/a/b"}, {"//a///b", "", "/a/b"},    {"/a/./b/../c", "", "/a/c"},
      {"/../..", "", "/"}, {"x", "/w", "/w/x"},   {"../y/.", "/w/z", "/w/y"}, {"", "/w", "/w"},
      {".", "/", "/"},     {"x", "", ""},  // no working directory to start from
  };
#endif
  for (const auto& c : cases) {
    EXPECT_EQ(NormalDirectory(c.path, c.working), c.expected) << c.path << " in " << c.working;
  }
  // A path of a quarter megabyte, as the fuzzer gives, is resolved whole.
#ifdef _WIN32
  const std::string root = "C:\\";
#else
  const std::string root = "/";
#endif
  std::string path;
  std::string expected = root;
  for (int i = 0; i < 20000; ++i) {
    path += "d" + std::to_string(i) + "//./x/../";
    expected += (i > 0 ? std::string(1, kPathSeparator) : "") + "d" + std::to_string(i);
  }
  EXPECT_EQ(NormalDirectory(path, root), expected);
  std::string up;
  for (int i = 0; i < 19999; ++i) up += "../";
  EXPECT_EQ(NormalDirectory(path + up, root), root + "d0");
}

#ifdef _WIN32
TEST(DirectoryTree, LevelsFromTheDriveOrShareThenSubdirectoriesInNameOrder) {
  const auto items = DirectoryItems("C:\\Users\\ann", {"pic10", "b", "A", "pic2"});
  const std::vector<TDirectoryItem> expected{
      {"C:\\", "C:\\", 0, true},
      {"Users", "C:\\Users", 1, true},
      {"ann", "C:\\Users\\ann", 2, true},
      {"A", "C:\\Users\\ann\\A", 3, false},
      {"b", "C:\\Users\\ann\\b", 3, false},
      {"pic2", "C:\\Users\\ann\\pic2", 3, false},
      {"pic10", "C:\\Users\\ann\\pic10", 3, false},
  };
  EXPECT_EQ(items, expected);

  const std::vector<TDirectoryItem> root{{"D:\\", "D:\\", 0, true}, {"x", "D:\\x", 1, false}};
  EXPECT_EQ(DirectoryItems("D:\\", {"x"}), root);
  const std::vector<TDirectoryItem> share{{"\\\\nas\\pics\\", "\\\\nas\\pics\\", 0, true},
                                          {"2024", "\\\\nas\\pics\\2024", 1, true}};
  EXPECT_EQ(DirectoryItems("\\\\nas\\pics\\2024", {}), share);
  EXPECT_TRUE(DirectoryItems("relative", {"x"}).empty());
}

TEST(DirectoryTree, ReadsDirectoriesButNoFilesOrHiddenOnes) {
  TTempDirectory dir;
  for (const char* name : {"beta", "Alpha", ".dot", "9", "secret", "system"})
    ASSERT_TRUE(MakeDirectory(dir / name));
  WriteBytes(dir / "file.bmp", "BM");
  // Hidden is an attribute here; a leading dot is part of an ordinary name.
  ASSERT_TRUE(SetAttributes(dir / "secret", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetAttributes(dir / "system", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM));
  const auto items = ReadDirectoryItems(dir.Path());
  const auto levels = DirectoryLevels(dir.Path());
  ASSERT_EQ(items.size(), levels.size() + 5);
  EXPECT_EQ(std::vector<TDirectoryItem>(items.begin(), items.begin() + std::ptrdiff_t(levels.size())),
            levels);
  EXPECT_EQ(Names({items.begin() + std::ptrdiff_t(levels.size()), items.end()}),
            (std::vector<std::string>{".dot", "9", "Alpha", "beta", "system"}));
  EXPECT_EQ(items.back().path, dir / "system");
  // A trailing separator, as a root has, reads the same directory.
  EXPECT_EQ(ReadSubdirectories(dir.Path() + "\\").size(), 5u);
}

TEST(DirectoryTree, UnreadableDirectoriesRaiseTheirErrorTexts) {
  TTempDirectory dir;
  WriteBytes(dir / "plain", "x");
  EXPECT_EQ(ErrorOf([&] { ReadDirectoryItems(dir / "gone"); }), "File not found");
  EXPECT_EQ(ErrorOf([&] { ReadDirectoryItems(UnusedDrive() + "\\"); }), "File not found");
  // The system's own number: Wine and Windows give different ones for a file.
  const std::string plain = ErrorOf([&] { ReadDirectoryItems(dir / "plain"); });
  EXPECT_EQ(plain.rfind("I/O error ", 0), 0u) << plain;
  for (const auto& [error, text] :
       std::vector<std::pair<int, std::string>>{{ERROR_FILE_NOT_FOUND, "File not found"},
                                                {ERROR_PATH_NOT_FOUND, "File not found"},
                                                {ERROR_ACCESS_DENIED, "File access denied"},
                                                {ERROR_NOT_READY, "I/O error 21"},
                                                {ERROR_BAD_NETPATH, "I/O error 53"}}) {
    EXPECT_EQ(IoErrorMessage(error), text);
  }
}
#else
TEST(DirectoryTree, LevelsFromTheRootThenSubdirectoriesInNameOrder) {
  const auto items = DirectoryItems("/home/ann", {"pic10", "b", "A", "pic2"});
  const std::vector<TDirectoryItem> expected{
      {"/", "/", 0, true},
      {"home", "/home", 1, true},
      {"ann", "/home/ann", 2, true},
      {"A", "/home/ann/A", 3, false},
      {"b", "/home/ann/b", 3, false},
      {"pic2", "/home/ann/pic2", 3, false},
      {"pic10", "/home/ann/pic10", 3, false},
  };
  EXPECT_EQ(items, expected);

  // Under the root no separator is doubled.
  const std::vector<TDirectoryItem> root{{"/", "/", 0, true}, {"etc", "/etc", 1, false}};
  EXPECT_EQ(DirectoryItems("/", {"etc"}), root);
  EXPECT_TRUE(DirectoryItems("relative", {"x"}).empty());
}

TEST(DirectoryTree, ReadsDirectoriesAndLinksToThemButNoFilesOrHiddenOnes) {
  TTempDirectory dir;
  for (const char* name : {"beta", "Alpha", ".hidden", "9"})
    ASSERT_EQ(::mkdir((dir / name).c_str(), 0755), 0);
  WriteBytes(dir / "file.bmp", "BM");
  ASSERT_EQ(::symlink((dir / "beta").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  const auto items = ReadDirectoryItems(dir.Path());
  const auto levels = DirectoryLevels(dir.Path());
  ASSERT_EQ(items.size(), levels.size() + 4);
  EXPECT_EQ(std::vector<TDirectoryItem>(items.begin(), items.begin() + std::ptrdiff_t(levels.size())),
            levels);
  EXPECT_EQ(Names({items.begin() + std::ptrdiff_t(levels.size()), items.end()}),
            (std::vector<std::string>{"9", "Alpha", "beta", "link"}));
  EXPECT_EQ(items.back().path, dir / "link");
}

TEST(DirectoryTree, UnreadableDirectoriesRaiseTheirErrorTexts) {
  TTempDirectory dir;
  WriteBytes(dir / "plain", "x");
  ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0000), 0);
  EXPECT_EQ(ErrorOf([&] { ReadDirectoryItems(dir / "gone"); }), "File not found");
  EXPECT_EQ(ErrorOf([&] { ReadDirectoryItems(dir / "plain"); }), "I/O error " + std::to_string(ENOTDIR));
  {
    TAsOrdinaryUser user;  // root may read any directory
    EXPECT_EQ(ErrorOf([&] { ReadDirectoryItems(dir / "locked"); }), "File access denied");
  }
  EXPECT_EQ(IoErrorMessage(EPERM), "File access denied");
  EXPECT_EQ(IoErrorMessage(EIO), "I/O error " + std::to_string(EIO));
}
#endif

TEST(DirectoryTree, WorkingDirectoryIsAbsoluteAndNormal) {
  const std::string working = WorkingDirectory();
  EXPECT_EQ(NormalDirectory(working, ""), working);
}

TEST(DriveDirectories, EachDriveKeepsTheLastDirectoryVisitedOnIt) {
#ifdef _WIN32
  const std::vector<TDrive> drives{{"C:\\", "c:", "", TDriveKind::Fixed},
                                   {"D:\\", "d:", "", TDriveKind::Fixed}};
  EXPECT_EQ(DriveIndexOf(drives, "D:\\"), 1);
  EXPECT_EQ(DriveIndexOf(drives, "d:\\a\\b"), 1);  // letters in either case
  EXPECT_EQ(DriveIndexOf(drives, "c:/x"), 0);
  EXPECT_EQ(DriveIndexOf(drives, "E:\\x"), -1);
  EXPECT_EQ(DriveIndexOf(drives, "\\\\nas\\pics\\"), -1);

  TDriveDirectories memory;
  EXPECT_EQ(memory.CurrentDirectoryOf(drives[1]), "D:\\");
  memory.Visited(drives, "C:\\Users");
  memory.Visited(drives, "D:\\a");
  memory.Visited(drives, "d:\\a\\b");
  memory.Visited(drives, "C:\\Windows");
  EXPECT_EQ(memory.CurrentDirectoryOf(drives[0]), "C:\\Windows");
  EXPECT_EQ(memory.CurrentDirectoryOf(drives[1]), "d:\\a\\b");
#else
  const std::vector<TDrive> drives{{"/", "/", "", TDriveKind::Fixed},
                                   {"/mnt/x", "/mnt/x", "", TDriveKind::Fixed}};
  EXPECT_EQ(DriveIndexOf(drives, "/mnt/x"), 1);
  EXPECT_EQ(DriveIndexOf(drives, "/mnt/x/a/b"), 1);
  EXPECT_EQ(DriveIndexOf(drives, "/mnt/xy"), 0);  // whole components only
  EXPECT_EQ(DriveIndexOf(drives, "/"), 0);
  EXPECT_EQ(DriveIndexOf({{"/mnt/x", "/mnt/x", "", TDriveKind::Fixed}}, "/home"), -1);

  TDriveDirectories memory;
  EXPECT_EQ(memory.CurrentDirectoryOf(drives[1]), "/mnt/x");
  memory.Visited(drives, "/home/ann");
  memory.Visited(drives, "/mnt/x/a");
  memory.Visited(drives, "/mnt/x/a/b");
  memory.Visited(drives, "/srv");
  EXPECT_EQ(memory.CurrentDirectoryOf(drives[0]), "/srv");
  EXPECT_EQ(memory.CurrentDirectoryOf(drives[1]), "/mnt/x/a/b");
#endif
}
