// Reading and writing files. Every failure is an exception that names the file and the cause.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace image {

using bytes = std::vector<std::uint8_t>;
using byte_view = std::span<const std::uint8_t>;

// Stops soon after `enough` bytes, since a pipe or a device may have no end.
bytes read_file(const std::filesystem::path& path, std::size_t enough = SIZE_MAX);

void write_file(const std::filesystem::path& path, byte_view contents);

// A fresh folder that goes away with all that it holds.
class scratch_folder {
public:
    explicit scratch_folder(
        const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    ~scratch_folder();

    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

struct output_file {
    std::filesystem::path name;
    byte_view contents;
};

// Puts all of the files into the folder, which is made if need be, or leaves it as it was.
void replace_files(const std::filesystem::path& folder, std::span<const output_file> files);

}  // namespace image
