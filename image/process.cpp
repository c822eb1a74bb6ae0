/*
 * Starts a program found through PATH, waits for it, and hands back its exit result with what it
 * wrote. Both output streams go to files in a scratch folder, so a talkative child does not stall
 * on a full pipe while the parent waits.
 */
#include "image/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "image/files.h"
#include "image/messages.h"

namespace image {
namespace {

std::string read_text(const std::filesystem::path& path) {
    const bytes contents = read_file(path);
    return {contents.begin(), contents.end()};
}

}  // namespace

process_result run_process(std::vector<std::string> arguments) {
    // The pointers refer into the arguments' own strings, which must stay unchanged until the
    // spawn. The null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const scratch_folder folder;
    const auto output = folder / "output";
    const auto errors = folder / "errors";

    posix_spawn_file_actions_t redirections;
    posix_spawn_file_actions_init(&redirections);
    constexpr int create = O_WRONLY | O_CREAT;
    posix_spawn_file_actions_addopen(&redirections, STDOUT_FILENO, output.c_str(), create, 0600);
    posix_spawn_file_actions_addopen(&redirections, STDERR_FILENO, errors.c_str(), create, 0600);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], &redirections, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&redirections);
    if (error != 0)
        refuse("cannot start ", arguments[0], ": ", std::strerror(error));

    int status = 0;
    // A signal may interrupt the wait without the child having ended, so that case tries again.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            refuse("cannot wait for ", arguments[0], ": ", std::strerror(errno));
    // A child killed by a signal counts as failed. The texts are read before the folder's
    // destructor deletes them.
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, read_text(output), read_text(errors)};
}

}  // namespace image
