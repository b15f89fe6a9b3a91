// Plain files (platform/files): what a read takes and what it refuses
// without waiting, and replacements that never follow a link and never
// leave a file half-written.
#include "platform/files/files.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The system call at which a child process of the kill test dies; none in
// the test process itself.
const char* kill_at = nullptr;

void maybe_die(const char* call) {
    if (kill_at != nullptr && std::strcmp(kill_at, call) == 0) ::raise(SIGKILL);
}

}  // namespace

// Stand in for the C library's, so that a test can end the process at the
// very moment a replacement reaches that call.
extern "C" int rename(const char* from, const char* to) {
    maybe_die("rename");
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

extern "C" int fsync(int fd) {
    maybe_die("fsync");
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace cw::files {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("cw-files-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "mine");
        fs::create_directories(root / "elsewhere");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string at(const std::string& name) const { return (root / name).string(); }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static bool put(const std::string& path, const std::string& text) {
        Replacement r(path);
        return r.ok() && r.commit(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    // The names in the folder, so that no temporary file is left behind.
    std::vector<std::string> names(const std::string& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(at(folder)))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root;
};

TEST_F(Files, ReadsRegularFilesAndRefusesEverythingElseWithoutWaiting) {
    write(at("mine/settings.ini"), "Windowed = 0\r\n");
    write(at("mine/big.ini"), std::string(1001, 'x'));
    ASSERT_EQ(::mkfifo(at("mine/fifo").c_str(), 0666), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = at("mine/socket");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink(at("mine/settings.ini"), at("mine/link-to-file"));
    fs::create_symlink(at("mine/fifo"), at("mine/link-to-fifo"));
    fs::create_symlink("/dev/zero", at("mine/link-to-device"));  // would never end
    fs::create_symlink(at("elsewhere"), at("mine/link-to-folder"));
    fs::create_symlink(at("elsewhere/none"), at("mine/dangling"));

    struct Case {
        std::string path;
        bool read;
    } cases[] = {
        {at("mine/settings.ini"), true},
        {at("mine/link-to-file"), true},
        {at("mine/fifo"), false},
        {at("mine/link-to-fifo"), false},
        {"/dev/null", false},
        {at("mine/link-to-device"), false},
        {socket_path, false},
        {at("mine"), false},
        {at("mine/link-to-folder"), false},
        {at("mine/dangling"), false},
        {at("mine/missing"), false},
        {at("mine/big.ini"), false},  // over the limit below
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out{7};
        EXPECT_EQ(read_regular_file(c.path, out, 1000), c.read) << c.path;
        if (c.read)
            EXPECT_EQ(std::string(out.begin(), out.end()), "Windowed = 0\r\n") << c.path;
        else
            EXPECT_EQ(out, std::vector<std::uint8_t>{7}) << c.path;  // untouched
    }
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(read_regular_file(at("mine/big.ini"), out, 1001));  // at the limit
    EXPECT_EQ(out.size(), 1001u);
    ::close(sock);
}

TEST_F(Files, ReplacingALinkReplacesTheLinkAndNothingElsewhere) {
    // Dangling: the file it names is never made, with or without contents.
    fs::create_symlink(at("elsewhere/made.ini"), at("mine/dangling.ini"));
    { Replacement nothing(at("mine/dangling.ini")); ASSERT_TRUE(nothing.ok()); }
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("elsewhere/made.ini"))));
    EXPECT_TRUE(fs::is_symlink(at("mine/dangling.ini")));  // something was there: kept
    ASSERT_TRUE(put(at("mine/dangling.ini"), "new\r\n"));
    EXPECT_FALSE(fs::is_symlink(at("mine/dangling.ini")));
    EXPECT_EQ(contents(at("mine/dangling.ini")), "new\r\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("elsewhere/made.ini"))));

    // Live: the file it names keeps its bytes.
    write(at("elsewhere/theirs.ini"), "theirs\n");
    fs::create_symlink(at("elsewhere/theirs.ini"), at("mine/live.ini"));
    ASSERT_TRUE(put(at("mine/live.ini"), "mine\r\n"));
    EXPECT_FALSE(fs::is_symlink(at("mine/live.ini")));
    EXPECT_EQ(contents(at("mine/live.ini")), "mine\r\n");
    EXPECT_EQ(contents(at("elsewhere/theirs.ini")), "theirs\n");
    EXPECT_EQ(names("mine"), (std::vector<std::string>{"dangling.ini", "live.ini"}));
    EXPECT_EQ(names("elsewhere"), (std::vector<std::string>{"theirs.ini"}));
}

TEST_F(Files, AReplacementIsWholeAndKeepsWhatItShould) {
    // Nothing committed: a missing file is made empty, an existing one kept.
    { Replacement r(at("mine/new.ini")); ASSERT_TRUE(r.ok()); }
    EXPECT_TRUE(fs::is_regular_file(at("mine/new.ini")));
    EXPECT_EQ(contents(at("mine/new.ini")), "");
    write(at("mine/old.ini"), "old and long\n");
    { Replacement r(at("mine/old.ini")); ASSERT_TRUE(r.ok()); }
    EXPECT_EQ(contents(at("mine/old.ini")), "old and long\n");

    // Committed: exactly the bytes, shorter ones too, as often as asked; a
    // private file stays private.
    ::chmod(at("mine/old.ini").c_str(), 0600);
    {
        Replacement r(at("mine/old.ini"));
        ASSERT_TRUE(r.ok());
        const std::uint8_t text[] = {'a', '\r', '\n'};
        ASSERT_TRUE(r.commit(text, 3));
        EXPECT_EQ(contents(at("mine/old.ini")), "a\r\n");
        ASSERT_TRUE(r.commit(nullptr, 0));
        EXPECT_EQ(contents(at("mine/old.ini")), "");
    }
    struct stat info {};
    ASSERT_EQ(::stat(at("mine/old.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Nowhere to write: no replacement, nothing made.
    fs::create_directory(at("mine/folder.ini"));
    EXPECT_FALSE(Replacement(at("mine/folder.ini")).ok());
    EXPECT_FALSE(Replacement(at("mine/no/such/folder.ini")).ok());
    write(at("mine/file"), "");
    EXPECT_FALSE(Replacement(at("mine/file/under-a-file.ini")).ok());
    EXPECT_EQ(names("mine"), (std::vector<std::string>{"file", "folder.ini", "new.ini", "old.ini"}));
}

TEST_F(Files, AKillBeforeTheRenameLeavesTheOldFileWhole) {
    const std::string old_text = "; mine\r\nWindowed = 0\r\n";
    for (const char* call : {"fsync", "rename"}) {
        write(at("mine/settings.ini"), old_text);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kill_at = call;
            put(at("mine/settings.ini"), std::string(1 << 20, 'n'));
            ::_exit(0);  // not reached: the call ends the child
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << call;
        EXPECT_EQ(contents(at("mine/settings.ini")), old_text) << call;
        // What the killed process wrote is a file of its own beside it,
        // which the next save passes over.
        ASSERT_TRUE(put(at("mine/settings.ini"), "next\r\n")) << call;
        EXPECT_EQ(contents(at("mine/settings.ini")), "next\r\n") << call;
    }
}

TEST_F(Files, AFullDiskLeavesTheOldFileWhole) {
    // A real full disk: a small tmpfs, where only root may mount one.
    const std::string disk = at("disk");
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string file = disk + "/preferences.ini";
    write(file, "old\r\n");
    EXPECT_FALSE(put(file, std::string(256 << 10, 'x')));  // four times the disk
    EXPECT_EQ(contents(file), "old\r\n");
    EXPECT_EQ(names("disk"), std::vector<std::string>{"preferences.ini"});
    // Room again: the next save goes through.
    EXPECT_TRUE(put(file, std::string(16 << 10, 'y')));
    EXPECT_EQ(contents(file), std::string(16 << 10, 'y'));
}

}  // namespace
}  // namespace cw::files
