#include "capture/process_tree_memory.h"
#include "capture/page_memory_watch.h"
#include "platform/user_config.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace kv {
namespace {

constexpr qint64 kMb = 1024 * 1024;
constexpr qint64 kShared = 96 * kMb;
constexpr qint64 kPrivate = 64 * kMb;

// Writes one byte to each page, without the sanitizer's check of each write. The check reads the
// sanitizer's record of the memory (an eighth of its size); where that record may be held in
// huge pages and a read fills them, it becomes resident and the count rightly holds it: 12 MB
// more for the child, 32 MB more for the tree, which is not what the test asks of the count.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
void Touch(char* memory, qint64 size) {
    for (qint64 at = 0; at < size; at += 4096) memory[at] = 1;
}

// Whether the tree's memory may be held in transparent huge pages. The machine's setting
// decides only for memory that asks neither way, so the test asks each way in turn.
enum class HugePages { Asked, Refused };

// Maps `size` bytes of `memory` (anonymous when -1), with huge pages as `pages` says.
char* Map(qint64 size, int flags, int memory, HugePages pages) {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, memory, 0);
    if (block == MAP_FAILED) return nullptr;
    if (pages == HugePages::Asked) ::madvise(block, size, MADV_HUGEPAGE);
    return static_cast<char*>(block);
}

// A child and its own child that use a known amount of memory on request: a shared memory block
// both map (as the web engine's processes share their buffers), and private memory in the
// grandchild. All is mapped before the first step, and only written on request, so that what
// mapping costs is there before the first measurement. Only calls that are safe after fork run
// in them.
class AllocatingTree {
public:
    explicit AllocatingTree(HugePages pages) {
        if (::pipe(toChild_) != 0 || ::pipe(fromChild_) != 0) return;
        child_ = ::fork();
        if (child_ != 0) {
            ::close(toChild_[0]);
            ::close(fromChild_[1]);
            return;
        }
        ::close(toChild_[1]);
        ::close(fromChild_[0]);
        // Inherited by the grandchild.
        if (pages == HugePages::Refused && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) ::_exit(1);
        const int memory = ::memfd_create("tree-test", 0);
        if (memory < 0 || ::ftruncate(memory, kShared) != 0) ::_exit(1);
        char* shared = Map(kShared, MAP_SHARED, memory, pages);
        if (shared == nullptr) ::_exit(1);
        // Both processes answer each step: the grandchild through the same pipes, in turn.
        int toGrandchild[2];
        int fromGrandchild[2];
        if (::pipe(toGrandchild) != 0 || ::pipe(fromGrandchild) != 0) ::_exit(1);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::close(toGrandchild[1]);
            char byte = 0;
            char* own = Map(kPrivate, MAP_PRIVATE | MAP_ANONYMOUS, -1, pages);
            if (own == nullptr || ::write(fromGrandchild[1], &byte, 1) != 1) ::_exit(1);
            if (::read(toGrandchild[0], &byte, 1) != 1) ::_exit(0);
            Touch(own, kPrivate);
            Touch(shared, kShared);
            if (::write(fromGrandchild[1], &byte, 1) != 1) ::_exit(1);
            // Holds its memory until the child closes the pipe.
            while (::read(toGrandchild[0], &byte, 1) == 1) {
            }
            ::_exit(0);
        }
        char mapped = 0;
        const bool ready = ::read(fromGrandchild[0], &mapped, 1) == 1;
        for (;;) {
            char byte = 0;
            if (!ready || ::read(toChild_[0], &byte, 1) != 1) break;
            if (byte == 'a') {
                Touch(shared, kShared);
                if (::write(toGrandchild[1], &byte, 1) != 1) break;
                if (::read(fromGrandchild[0], &byte, 1) != 1) break;
            }
            if (::write(fromChild_[1], &byte, 1) != 1) break;
        }
        ::close(toGrandchild[1]);
        ::waitpid(grandchild, nullptr, 0);
        ::_exit(0);
    }
    ~AllocatingTree() {
        if (child_ <= 0) return;
        ::close(toChild_[1]);
        ::close(fromChild_[0]);
        ::waitpid(child_, nullptr, 0);
    }

    pid_t Pid() const { return child_; }
    // Asks for the step and waits until both processes have taken it.
    bool Do(char step) {
        char answer = 0;
        return ::write(toChild_[1], &step, 1) == 1 && ::read(fromChild_[0], &answer, 1) == 1;
    }

private:
    pid_t child_ = -1;
    int toChild_[2] = {-1, -1};
    int fromChild_[2] = {-1, -1};
};

// The same count whether the memory is held in huge pages or in small ones, so whatever the
// machine's setting for huge pages.
TEST(ProcessTreeMemoryTest, CountsTheTreeSharedMemoryOnceAndPrivateMemory) {
    for (const HugePages pages : {HugePages::Asked, HugePages::Refused}) {
        SCOPED_TRACE(pages == HugePages::Asked ? "huge pages asked for" : "huge pages refused");
        AllocatingTree tree(pages);
        ASSERT_GT(tree.Pid(), 0);
        // The grandchild exists once the child answers its first step.
        ASSERT_TRUE(tree.Do('p'));
        const QList<qint64> processes = ProcessTree(tree.Pid());
        ASSERT_EQ(processes.size(), 2);
        EXPECT_EQ(processes.first(), tree.Pid());

        QString error;
        const std::optional<qint64> before = ProcessTreeMemory(tree.Pid(), &error);
        ASSERT_TRUE(before) << error.toStdString();
        const std::optional<qint64> childBefore = ProcessMemory(tree.Pid(), &error);
        ASSERT_TRUE(childBefore) << error.toStdString();
        ASSERT_TRUE(tree.Do('a'));
        const std::optional<qint64> after = ProcessTreeMemory(tree.Pid(), &error);
        ASSERT_TRUE(after) << error.toStdString();
        const std::optional<qint64> childAfter = ProcessMemory(tree.Pid(), &error);
        ASSERT_TRUE(childAfter) << error.toStdString();

        // Both map the whole shared block: counted whole in each, it would add 2 x 96 MB; the
        // child counted twice would add its 48 MB again.
        const qint64 grown = *after - *before;
        EXPECT_GE(grown, kShared + kPrivate - 4 * kMb) << grown / kMb;
        EXPECT_LE(grown, kShared + kPrivate + 8 * kMb) << grown / kMb;
        // The child alone holds half the shared block.
        const qint64 childGrown = *childAfter - *childBefore;
        EXPECT_GE(childGrown, kShared / 2 - 4 * kMb) << childGrown / kMb;
        EXPECT_LE(childGrown, kShared / 2 + 4 * kMb) << childGrown / kMb;
    }
}

TEST(ProcessTreeMemoryTest, AProcessThatIsGoneIsAnErrorNotZero) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    EXPECT_TRUE(ProcessTree(gone).isEmpty());
    QString error;
    EXPECT_FALSE(ProcessTreeMemory(gone, &error));
    EXPECT_TRUE(error.contains(QString::number(gone))) << error.toStdString();
}

TEST(PageMemoryWatchTest, LimitsComeFromTheConfigOrTheirDefaults) {
    const struct {
        const char* ceiling;
        const char* seconds;
        int ceilingMb;
        int loadSeconds;
    } cases[] = {
        {"", "", PageMemoryWatch::kDefaultCeilingMb, PageMemoryWatch::kDefaultLoadSeconds},
        {"512", "5", 512, 5},
        {" 2048 ", "86400", 2048, 86400},
        {"0", "-3", PageMemoryWatch::kDefaultCeilingMb, PageMemoryWatch::kDefaultLoadSeconds},
        {"lots", "86401", PageMemoryWatch::kDefaultCeilingMb, PageMemoryWatch::kDefaultLoadSeconds},
        {"99999999999", "1.5", PageMemoryWatch::kDefaultCeilingMb,
         PageMemoryWatch::kDefaultLoadSeconds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ceiling) + " / " + c.seconds);
        ASSERT_TRUE(UserConfig().SetValue(ConfigKey::CaptureMemoryCeilingMb, c.ceiling));
        ASSERT_TRUE(UserConfig().SetValue(ConfigKey::CaptureLoadSeconds, c.seconds));
        const PageMemoryWatch::Limits limits = PageMemoryWatch::ConfiguredLimits();
        EXPECT_EQ(limits.ceilingMb, c.ceilingMb);
        EXPECT_EQ(limits.loadSeconds, c.loadSeconds);
    }
}

}  // namespace
}  // namespace kv
