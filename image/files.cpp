/*
 * Reads and writes whole files through C streams, and replaces a group of files together. Failures
 * become exceptions by way of fail_to, which words the system's error code. replace_files builds
 * on the rest: it writes new contents into one scratch folder, keeps copies of the old files in
 * another, then renames, and undoes the renames if one of them fails.
 */
#include "image/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "image/messages.h"

namespace fs = std::filesystem;

namespace image {
namespace {

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using open_file = std::unique_ptr<std::FILE, file_closer>;

// The default cause is evaluated at each call, so errno must still be that of the failed
// operation.
[[noreturn]] void fail_to(const char* action, const fs::path& path,
                          std::error_code cause = {errno, std::generic_category()}) {
    refuse("cannot ", action, " ", path, ": ", cause.message());
}

}  // namespace

bytes read_file(const fs::path& path, std::size_t enough) {
    const open_file file(std::fopen(path.c_str(), "rb"));
    if (!file)
        fail_to("read", path);
    bytes contents;
    bytes chunk(1 << 16);
    // The limit is tested between chunks of 65536 bytes, so the result may exceed it: asking for
    // 100 bytes of a large file returns 65536.
    while (contents.size() < enough && !std::feof(file.get())) {
        const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (std::ferror(file.get()))
            fail_to("read", path);
        contents.insert(contents.end(), chunk.data(), chunk.data() + count);
    }
    return contents;
}

void write_file(const fs::path& path, byte_view contents) {
    open_file file(std::fopen(path.c_str(), "wb"));
    if (!file)
        fail_to("write", path);
    // Writing zero bytes makes fwrite return 0, which would pass for a failure.
    if (!contents.empty() && std::fwrite(contents.data(), contents.size(), 1, file.get()) != 1)
        fail_to("write", path);
    // Buffered data may fail to reach the disk as late as here, so the result counts. The release
    // keeps the destructor from closing the file a second time.
    if (std::fclose(file.release()) != 0)
        fail_to("write", path);
}

scratch_folder::scratch_folder(const fs::path& parent) {
    // mkdtemp overwrites the X's in place. The absolute path still holds if the working directory
    // changes.
    std::string name = fs::absolute(parent / ".tesrune-XXXXXX");
    if (!mkdtemp(name.data()))
        fail_to("write in", parent);
    path_ = name;
}

scratch_folder::~scratch_folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void replace_files(const fs::path& folder, std::span<const output_file> files) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        fail_to("make the folder", folder, error);

    // All the writing is done aside, on the same file system; only renames touch the real names.
    const scratch_folder fresh(folder);
    const scratch_folder former(folder);
    for (const auto& [name, contents] : files) {
        write_file(fresh / name, contents);
        if (fs::is_regular_file(folder / name))
            fs::copy_file(folder / name, former / name, error);
        if (error)
            fail_to("keep a copy of", folder / name, error);
    }

    for (std::size_t done = 0; done < files.size(); ++done) {
        fs::rename(fresh / files[done].name, folder / files[done].name, error);
        if (!error)
            continue;
        // Undoes the renames before the failed one: if the second fails, done is 1 and the first
        // file is put back. A name without a copy had no regular file before, so the new file is
        // removed.
        for (const output_file& replaced : files.first(done)) {
            if (fs::exists(former / replaced.name))
                fs::rename(former / replaced.name, folder / replaced.name);
            else
                fs::remove(folder / replaced.name);
        }
        fail_to("replace", folder / files[done].name, error);
    }
}

}  // namespace image
