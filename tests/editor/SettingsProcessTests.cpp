// The settings file as editors in other processes and hostile user set-ups
// meet it. Each case runs editors in child processes of this test program
// (the test SettingsChild.DISABLED_OpensAndClosesEditors), with an
// environment of its own and a watchdog that ends a child which hangs or
// eats memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SettingsFile.h"

extern char** environ;

namespace
{
// An environment variable's value for a child: a text, or unset.
using ChildEnvironment = std::map<std::string, std::optional<std::string>>;

class ChildProcess
{
public:
    // Starts this test program running the child test in the given folder,
    // with the environment changed as given. Its output goes to a file in
    // that folder's parent, which a failed outcome shows.
    ChildProcess (const ChildEnvironment& changes, const juce::File& workingFolder)
        : log (workingFolder.getParentDirectory().getNonexistentChildFile ("child", ".log"))
    {
        std::vector<std::string> environment;

        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);
            if (changes.count (text.substr (0, text.find ('='))) == 0)
                environment.push_back (text);
        }

        for (const auto& [name, value] : changes)
            if (value)
                environment.push_back (name + "=" + *value);

        environment.push_back (std::string (childProcessVariable) + "=1");

        const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        const std::vector<std::string> arguments { program, "--gtest_filter=SettingsChild.DISABLED_OpensAndClosesEditors",
                                                   "--gtest_also_run_disabled_tests", "--gtest_brief=1" };
        const auto folder = workingFolder.getFullPathName().toStdString();
        const auto logPath = log.getFullPathName().toStdString();

        // Everything the child needs is made before the fork.
        std::vector<char*> argv, envp;
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (const auto& e : environment)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        pid = fork();

        if (pid == 0)
        {
            const auto output = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

            if (output >= 0 && dup2 (output, 1) >= 0 && dup2 (output, 2) >= 0 && chdir (folder.c_str()) == 0)
                execve (argv[0], argv.data(), envp.data());

            _exit (127);
        }
    }

    ~ChildProcess()
    {
        if (pid > 0 && ! finished)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    struct Outcome
    {
        bool passed = false; // ran to the end and its test passed
        const char* why = "";
        double seconds = 0;
        std::string output;
    };

    // Waits for the child. The watchdog ends it after the time limit or once
    // it holds more than the memory limit.
    Outcome wait (double timeLimitSeconds, long memoryLimitKiB = 1024 * 1024)
    {
        Outcome outcome;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (;;)
        {
            outcome.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
            int status = 0;

            if (pid <= 0 || waitpid (pid, &status, WNOHANG) == pid)
            {
                finished = true;
                outcome.passed = pid > 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
                outcome.why = outcome.passed ? "passed" : "failed";
                outcome.output = log.loadFileAsString().toStdString();
                return outcome;
            }

            const auto overTime = outcome.seconds > timeLimitSeconds;
            const auto overMemory = residentKiB() > memoryLimitKiB;

            if (overTime || overMemory)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
                finished = true;
                outcome.why = overTime ? "hung" : "ate memory";
                return outcome;
            }

            usleep (20000);
        }
    }

private:
    long residentKiB() const
    {
        std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::atol (line.c_str() + 6);

        return 0;
    }

    juce::File log;
    pid_t pid = -1;
    bool finished = false;
};

// Names of the files opened in a folder while the watch exists.
class OpenedFiles
{
public:
    explicit OpenedFiles (const juce::File& folder)
        : descriptor (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), IN_OPEN);
    }

    ~OpenedFiles() { close (descriptor); }

    std::set<std::string> names() const
    {
        std::set<std::string> found;
        alignas (inotify_event) char buffer[4096];

        for (;;)
        {
            const auto length = read (descriptor, buffer, sizeof (buffer));
            if (length <= 0)
                return found;

            for (auto* p = buffer; p < buffer + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                if (event->len > 0)
                    found.insert (event->name);
                p += sizeof (inotify_event) + event->len;
            }
        }
    }

private:
    int descriptor;
};

// A home folder of the test's own, and a working folder for the children.
class SettingsProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("porvenda-processes", "");
        ASSERT_TRUE (home().createDirectory().wasOk());
        ASSERT_TRUE (workingFolder().createDirectory().wasOk());
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::File home() const { return root.getChildFile ("home"); }
    juce::File workingFolder() const { return root.getChildFile ("work"); }
    juce::File settingsFile() const { return home().getChildFile (".config/Hollwen/Porvenda/settings.json"); }

    void storeRatio (double ratio) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithText (SettingsFile::formatSettings (ratio)));
    }

    // The environment of a child that opens and closes editors the given
    // number of times and expects each to open at the given width.
    ChildEnvironment editorsAt (int width, int rounds) const
    {
        // The framework asks gsettings for the desktop's scale, which keeps
        // its cache under XDG_CACHE_HOME: that stays inside the test's folder.
        return { { "HOME", home().getFullPathName().toStdString() },
                 { "XDG_CONFIG_HOME", std::nullopt },
                 { "XDG_CACHE_HOME", root.getChildFile ("cache").getFullPathName().toStdString() },
                 { "PORVENDA_CHILD_WIDTH", std::to_string (width) },
                 { "PORVENDA_CHILD_ROUNDS", std::to_string (rounds) } };
    }

    juce::File root;
};

TEST_F (SettingsProcessTest, EditorsInThreeProcessesAtOnceKeepTheUsersScale)
{
    storeRatio (3.0);

    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < 3; ++i)
        children.push_back (std::make_unique<ChildProcess> (editorsAt (480, 150), workingFolder()));

    for (auto& child : children)
    {
        const auto outcome = child->wait (240.0);
        EXPECT_TRUE (outcome.passed) << "a child " << outcome.why << ":\n" << outcome.output;
    }

    EXPECT_EQ (settingsFile().loadFileAsString().toStdString(), SettingsFile::formatSettings (3.0));

    // No temporary file is left behind.
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// What may stand at ~/.config/user-dirs.dirs. The settings folder is found
// without opening it.
TEST_F (SettingsProcessTest, AnyUserDirsFileIsLeftUnread)
{
    const auto userDirs = home().getChildFile (".config/user-dirs.dirs");
    const auto path = userDirs.getFullPathName().toStdString();

    const struct
    {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        { "a named pipe with no writer", [&] { return mkfifo (path.c_str(), 0600) == 0; } },
        { "a link to /dev/zero", [&] { return symlink ("/dev/zero", path.c_str()) == 0; } },
        { "a 300 MB file", [&]
          {
              std::ofstream (path).close();
              return truncate (path.c_str(), 300 * 1024 * 1024) == 0;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        storeRatio (3.0);
        ASSERT_TRUE (c.make());

        const OpenedFiles opened (userDirs.getParentDirectory());
        ChildProcess child (editorsAt (480, 1), workingFolder());
        const auto outcome = child.wait (20.0);
        EXPECT_EQ (opened.names().count ("user-dirs.dirs"), 0u);
        EXPECT_TRUE (outcome.passed) << "the child " << outcome.why << " after " << outcome.seconds << " s:\n"
                                     << outcome.output;
        std::cout << "[ measured ] " << c.what << ": the editor opened and closed in " << outcome.seconds << " s ("
                  << outcome.why << ")\n";
        userDirs.deleteFile();
    }
}

// Without a home or configuration folder that makes sense there is no
// settings file: the editor opens at the default scale and nothing is written,
// neither at the filesystem's root nor in the working folder.
TEST_F (SettingsProcessTest, NoSaneFolderOpensAtTheDefaultAndWritesNothing)
{
    const juce::File atRoot ("/.config/Hollwen");
    const auto rootFolderExisted = atRoot.exists();
    const auto missingHome = root.getChildFile ("missing").getFullPathName().toStdString();

    const struct
    {
        const char* what;
        std::optional<std::string> home, configuration;
    } cases[] = {
        { "HOME empty", "", std::nullopt },
        { "HOME relative", "home", std::nullopt },
        { "HOME the filesystem's root", "/", std::nullopt },
        { "HOME unset", std::nullopt, std::nullopt },
        { "HOME a folder that does not exist", missingHome, std::nullopt },
        { "HOME and XDG_CONFIG_HOME empty", "", "" },
        { "XDG_CONFIG_HOME relative, HOME empty", "", "config" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto environment = editorsAt (320, 1);
        environment["HOME"] = c.home;
        environment["XDG_CONFIG_HOME"] = c.configuration;

        ChildProcess child (environment, workingFolder());
        const auto outcome = child.wait (60.0);
        EXPECT_TRUE (outcome.passed) << "the child " << outcome.why << ":\n" << outcome.output;

        EXPECT_TRUE (root.findChildFiles (juce::File::findFilesAndDirectories, true, "Hollwen").isEmpty());
        EXPECT_EQ (atRoot.exists(), rootFolderExisted);
    }
}

// Run only as a child of the tests above.
TEST (SettingsChild, DISABLED_OpensAndClosesEditors)
{
    const auto* width = std::getenv ("PORVENDA_CHILD_WIDTH");
    const auto* rounds = std::getenv ("PORVENDA_CHILD_ROUNDS");
    ASSERT_NE (width, nullptr);
    ASSERT_NE (rounds, nullptr);

    PluginProcessor processor;

    for (int i = 0; i < std::atoi (rounds); ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_EQ (editor->getWidth(), std::atoi (width)) << "round " << i;
    }
}
} // namespace
