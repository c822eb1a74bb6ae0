// The commands as their users meet them.

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "image/build.h"
#include "image/container.h"
#include "image/process.h"
#include "tests/expectations.h"
#include "tests/streams.h"

namespace {

namespace fs = std::filesystem;
using namespace image;

using folder_contents = std::map<std::string, bytes>;

// Maps each name in the folder to its bytes, so that two states of an output folder can be
// compared as a whole. A subfolder counts as empty contents, which lets a folder stand where a
// file is expected.
folder_contents contents_of(const fs::path& folder) {
    folder_contents found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        found[entry.path().filename()] = entry.is_directory() ? bytes() : read_file(entry);
    return found;
}

// Without the environment, which may hold settings, and the traces of the make that runs the tests.
process_result make_image(std::vector<std::string> settings) {
    // PATH is passed on because make and the tools it starts are found through it. The settings
    // end up behind the target, as arguments of make.
    settings.insert(settings.begin(), {"env", "-i", std::string("PATH=") + std::getenv("PATH"),
                                       "make", "-C", PROJECT_FOLDER, "image"});
    return run_process(settings);
}

// Gives each test its own scratch folder with a sample kernel of 10,000 bytes, and runs the
// programs on it.
class command : public testing::Test {
protected:
    command() { write_file(kernel, sample_kernel(10'000)); }

    // Of two values for one setting, the later holds.
    process_result run(const char* program, const std::vector<std::string>& settings = {}) const {
        // The test's own settings come last, so a KERNEL or OUT among them replaces the one given
        // here.
        std::vector<std::string> arguments = {program, "KERNEL=" + kernel.string(),
                                              "OUT=" + out.string()};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        return run_process(arguments);
    }

    // Makes a file of that size without writing its contents, which keeps even one beyond 4 GiB
    // quick to make, and returns the setting that names it.
    std::string kernel_of_size(std::uintmax_t size) const {
        const fs::path path = folder / std::to_string(size);
        write_file(path, {});
        fs::resize_file(path, size);
        return "KERNEL=" + path.string();
    }

    // Members are initialised in the order of their declaration, so the folder has to stand before
    // the paths built from it.
    const scratch_folder folder;
    const fs::path kernel = folder / "kernel";
    // Neither level exists at first, so the command must make both.
    const fs::path out = folder / "made" / "anew";
};

TEST_F(command, writes_the_image_and_its_container_and_the_same_bytes_each_time) {
    const process_result result = run(IMAGE_PROGRAM);
    ASSERT_TRUE(result.succeeded) << result.errors;
    EXPECT_EQ(result.errors, "");
    // The room of 24,772,608 bytes less the kernel's 10,000.
    EXPECT_TRUE(contains(result.output, "Room left for the kernel: 24762608 bytes"));
    const folder_contents first = contents_of(out);
    // Exactly two files, so no temporary one is left behind.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first.at("loader.elf") == wrap(first.at("loader.bin"), 0x80060000));

    ASSERT_TRUE(run(IMAGE_PROGRAM, {"LOAD_ADDRESS=0x80100000", "LZMA_PB=0"}).succeeded);
    const folder_contents other = contents_of(out);
    // The other settings must really change the image, or getting the first bytes back below would
    // prove nothing.
    EXPECT_FALSE(other.at("loader.bin") == first.at("loader.bin"));
    EXPECT_TRUE(other.at("loader.elf") == wrap(other.at("loader.bin"), 0x80100000));

    ASSERT_TRUE(run(IMAGE_PROGRAM).succeeded);
    EXPECT_TRUE(contents_of(out) == first);
}

TEST_F(command, refuses_in_one_line_and_keeps_the_last_good_image) {
    ASSERT_TRUE(run(IMAGE_PROGRAM).succeeded);
    const folder_contents good = contents_of(out);

    // Several values lie just past a limit. Others would look right if cut to 32 bits: 4160M would
    // become the default 64M, 0x180060000 the default load address, and a kernel of 0x100000001
    // bytes a single byte. RAM_SIZE=24M ends RAM exactly at the run address, and LZMA_LC=3 with
    // the default lp of 2 gives 5. /dev/zero never ends, so reading has to stop by itself.
    const std::pair<std::string, std::string> cases[] = {
        {"KERNEL=/no/such\nfile", "No such file"},
        {"KERNEL=/", "Is a directory"},
        {"KERNEL=", "without a value"},
        {kernel_of_size(0), "empty"},
        {kernel_of_size(24'772'609), "24772609 bytes, and only 24772608 fit"},
        {kernel_of_size(0x100000001), "4294967297 bytes"},
        {"KERNEL=/dev/zero", "only 24772608 fit"},
        {"KERNEL_ADDRESS=0x81800004", "0x81800004 does not lie below the run address 0x81800000"},
        {"RAM_SIZE=24M", "beyond the end of RAM at 0x81800000"},
        {"RAM_SIZE=385M", "not within 1 to 402653184"},
        {"RAM_SIZE=4160M", "does not fit 32 bits"},
        {"RAM_SIZE=64MB", "not a decimal"},
        {"LOAD_ADDRESS=0x817ff000", "must end at or below the run address 0x81800000"},
        {"LOAD_ADDRESS=0x83fff000", "beyond the end of RAM at 0x84000000"},
        {"LOAD_ADDRESS=0x", "not a decimal"},
        {"LOAD_ADDRESS=-4", "not a decimal"},
        {"LOAD_ADDRESS=2049M", "not a decimal"},
        {"LOAD_ADDRESS=0x180060000", "does not fit 32 bits"},
        {"LOAD_ADDRESS=0x80060002", "multiple of 4"},
        {"RUN_ADDRESS=0xa0000000", "outside the cached kernel segment"},
        {"RUN_ADDRESS=0x81800001", "multiple of 4"},
        {"KERNEL_ADDRESS=0x7ffffffc", "outside the cached kernel segment"},
        {"LZMA_LC=3", "is 5, and the compressor takes at most 4"},
        {"LZMA_PB=5", "not within 0 to 4"},
        {"LZMA_DICT_SIZE=4095", "not within 4096 to"},
        {"LZMA_DICTIONARY=8M", "no setting"},
        {"OUT=" + (out / "loader.bin").string(), "cannot make the folder"},
    };
    for (const auto& [setting, reason] : cases) {
        SCOPED_TRACE(setting);
        const process_result result = run(IMAGE_PROGRAM, {setting});
        EXPECT_FALSE(result.succeeded);
        EXPECT_TRUE(contains(result.errors, reason));
        // The count covers the path with a line break in it as well, which must not split the
        // message.
        EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result.errors;
        EXPECT_TRUE(contents_of(out) == good);
    }
}

TEST_F(command, keeps_the_last_good_image_when_the_linker_or_a_write_fails) {
    ASSERT_TRUE(run(IMAGE_PROGRAM).succeeded);
    // Calls build directly instead of the program, because the link inputs cannot be chosen by a
    // setting. The folder must look the same before and after.
    const auto expect_refusal = [&](const link_inputs& loader, const char* reason) {
        const folder_contents before = contents_of(out);
        std::ostringstream report;
        EXPECT_TRUE(
            contains(refusal_of([&] { build(noise(99), {}, out, report, loader); }), reason));
        EXPECT_TRUE(contents_of(out) == before) << reason;
    };
    // The first linker starts and fails; the second does not exist.
    expect_refusal({"false", "", {}}, "the linker failed");
    expect_refusal({"/no/such/linker", "", {}}, "cannot start");

    const folder_contents good = contents_of(out);
    const process_result cramped =
        run_process({"sh", "-c", "ulimit -f 1 && exec \"$@\"", "sh", IMAGE_PROGRAM,
                     "KERNEL=" + kernel.string(), "OUT=" + out.string()});
    EXPECT_TRUE(contains(cramped.errors, "File too large"));
    EXPECT_TRUE(contents_of(out) == good);

    // The second file cannot be put in place, so the first must be taken back.
    fs::remove(out / "loader.elf");
    // A file cannot be renamed over a folder.
    fs::create_directory(out / "loader.elf");
    expect_refusal(compiled_loader(), "cannot replace");
    // Now there is no earlier loader.bin to restore, so taking the first file back means removing
    // it.
    fs::remove(out / "loader.bin");
    expect_refusal(compiled_loader(), "cannot replace");

    // On Linux each write to this device fails for want of space.
    EXPECT_TRUE(contains(refusal_of([] { write_file("/dev/full", noise(9)); }), "No space left"));
}

TEST_F(command, packs_an_elf_file_with_a_warning) {
    // The four bytes are the magic number of an ELF file, which is enough for the warning. The
    // build still succeeds.
    write_file(kernel, to_bytes("\177ELF"));
    const process_result result = run(IMAGE_PROGRAM);
    EXPECT_TRUE(result.succeeded);
    EXPECT_TRUE(contains(result.errors, "objcopy -O binary"));
}

TEST_F(command, runs_the_demo_kernel_at_any_address) {
    // At the first two it replaces code that has run, of which the engine must keep no translation.
    for (const std::string address : {"0x80060000", "0x80060004", "0x80200004"}) {
        SCOPED_TRACE(address);
        const process_result result =
            run_process({RUN_PROGRAM, "KERNEL_ADDRESS=" + address, "OUT=" + out.string()});
        EXPECT_TRUE(result.succeeded) << result.errors;
        // The demo kernel prints these itself, so they show that the boot loader's arguments
        // reached a running kernel.
        EXPECT_TRUE(contains(result.output, "a0=b0070404 a1=b0070505 a2=b0070606 a3=b0070707\n"));
    }
}

TEST_F(command, runs_a_users_kernel_up_to_its_first_instruction) {
    const process_result result = run(RUN_PROGRAM);
    EXPECT_TRUE(result.succeeded) << result.errors;
    EXPECT_TRUE(contains(result.output, "kernel entered at 0x80060000"));
    // RAM of 1 MiB ends far below the run address, so the program must report failure through its
    // exit status.
    EXPECT_FALSE(run(RUN_PROGRAM, {"RAM_SIZE=1M"}).succeeded);
}

TEST_F(command, make_reads_nothing_into_a_path_and_drops_no_setting) {
    // Holds what make or a shell would expand, split or take for an option, including a line break
    // followed by -f.
    const std::string name = " a  'b' \"c\" $(error d) $HOME `e`;*#%\\=,\n-f ";
    fs::copy_file(kernel, folder / name);
    // lc 0 differs from the default of 1, so a setting lost on the way through make would show up
    // as different bytes below.
    const process_result result = make_image(
        {"KERNEL=" + (folder / name).string(), "OUT=" + (out / name).string(), "LZMA_LC=0"});
    ASSERT_TRUE(result.succeeded) << result.errors;

    const bytes through_make = read_file(out / name / "loader.bin");
    ASSERT_TRUE(run(IMAGE_PROGRAM, {"LZMA_LC=0"}).succeeded);
    EXPECT_TRUE(through_make == read_file(out / "loader.bin"));

    // make by itself accepts an unknown variable in silence, so a misspelt setting has to be
    // refused explicitly.
    EXPECT_TRUE(contains(make_image({"RAMSIZE=16M"}).errors, "there is no setting RAMSIZE"));
}

TEST_F(command, names_the_package_that_it_cannot_install_and_passes_over_one_not_offered) {
    // These replace the system's tools, so nothing is installed. sudo just runs its arguments,
    // apt-cache knows every package but pkg-gone, and apt-get fails for pkg-gone and pkg-broken.
    const std::pair<const char*, std::string> stand_ins[] = {
        {"sudo", R"(exec "$@")"},
        {"apt-cache", R"([ "$2" = pkg-gone ] || echo "$2")"},
        {"apt-get", R"(case "$*" in *pkg-gone* | *pkg-broken*) exit 100; esac)"},
    };
    for (const auto& [name, script] : stand_ins) {
        write_file(folder / name, to_bytes("#!/bin/sh\n" + script + "\n"));
        fs::permissions(folder / name, fs::perms::owner_all);
    }
    // A package that is not offered may be passed over only behind --if-offered. One that is
    // offered but fails to install remains an error even there.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"pkg-fine", "pkg-gone"}, "error: cannot install the package pkg-gone\n"},
        {{"pkg-fine", "--if-offered", "pkg-gone"}, ""},
        {{"--if-offered", "pkg-broken"}, "error: cannot install the package pkg-broken\n"},
    };
    // Copies the row, because the command is put in front of its arguments.
    for (auto [arguments, errors] : cases) {
        arguments.insert(arguments.begin(),
                         {"env", "PATH=" + (folder / ":").string() + std::getenv("PATH"),
                          PROJECT_FOLDER "/scripts/install-packages"});
        const process_result result = run_process(arguments);
        EXPECT_EQ(result.errors, errors);
        EXPECT_EQ(result.succeeded, errors.empty());
    }
}

}  // namespace
