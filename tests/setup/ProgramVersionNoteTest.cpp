/*
 * Checks that a program's version is read from a note inside its ELF file, and that a file without
 * a usable note gives no version. One helper program carries the note and another does not. The
 * damaged cases start from the bytes of the first, change one place or cut the end off, and read
 * the result back from a scratch file.
 */
#include <gtest/gtest.h>

#include "platform/FileIo.h"
#include "setup/LittleEndian.h"
#include "setup/ProgramVersionNote.h"
#include "tests/setup/SetupTestSupport.h"

namespace {

using vqsetup::ReadProgramVersion;
using vqsetuptest::HelperProgram;

TEST(ProgramVersionNote, ABuiltProgramCarriesItsVersion) {
    const std::optional<vqsetup::ProgramVersion> version =
        ReadProgramVersion(HelperProgram("VersionProbe"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->fileVersion, (std::array<int, 4>{10, 11, 0, 36}));
    EXPECT_EQ(version->productVersion, (std::array<int, 4>{10, 11, 0, 36}));
}

TEST(ProgramVersionNote, FilesWithoutTheNoteGiveNone) {
    vqtest::TempFolder dir;
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // "ELF" is one.
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("text"),
                                        "\x7F"
                                        "ELF but no more"));
    EXPECT_FALSE(ReadProgramVersion(dir.File("missing")));
    // A folder in place of a file gives no version either.
    EXPECT_FALSE(ReadProgramVersion(dir.Path()));
    EXPECT_FALSE(ReadProgramVersion(dir.File("text")));
    // An ELF program built without the note.
    EXPECT_FALSE(ReadProgramVersion(HelperProgram("ProcessProbe")));
}

// The installed program is outside input: damaged headers and notes give no version and read
// nothing outside the file (the sanitizers watch).
TEST(ProgramVersionNote, DamagedProgramFilesGiveNone) {
    const std::string program = *vq::ReadWholeFile(HelperProgram("VersionProbe"));
    // An ELF note starts with its name length, description length and type. The name with its zero
    // byte is 9 bytes long and is padded to 12, as notes are aligned to 4 bytes.
    const std::string noteStart = vqsetuptest::Le32(9) + vqsetuptest::Le32(32) +
                                  vqsetuptest::Le32(1) + std::string("Varnquil\0\0\0\0", 12);
    const std::size_t note = program.find(noteStart);
    // The damage below is placed relative to the note, so the test stops if it is not found.
    ASSERT_NE(note, std::string::npos);

    struct Damage {
        const char* what;
        std::size_t at;
        std::string bytes;  // written over the program's bytes at `at`
        std::size_t keep;   // bytes of the program kept
    };
    const std::string huge(8, '\xFF');
    // Fixed offsets are those of the 64-bit ELF header: 5 is the byte order, 32 the place of the
    // program header table, 54 the size of one entry and 56 their number. An entry size of 16 is
    // less than the 56 bytes a program header needs.
    const Damage cases[] = {
        {"cut inside the ELF header", 0, "", 40},
        {"cut before the note", 0, "", note},
        {"program header table past the end", 32, std::string("\0\0\0\0\0\0\0\x7F", 8),
         program.size()},
        {"65535 program headers", 56, "\xFF\xFF", program.size()},
        {"program header entries too small", 54, std::string("\x10\0", 2), program.size()},
        {"big-endian", 5, "\x02", program.size()},
        {"note description past its segment", note + 4, vqsetuptest::Le32(0x7FFFFFF0),
         program.size()},
        {"note name past its segment", note, huge.substr(0, 4), program.size()},
        {"note of another type", note + 8, vqsetuptest::Le32(2), program.size()},
    };
    vqtest::TempFolder dir;
    for (const Damage& c : cases) {
        std::string damaged = program.substr(0, c.keep);
        // The new bytes replace as many old ones, so everything behind them keeps its offset. The
        // start is held to the length because replace throws beyond the end.
        damaged.replace(std::min(c.at, damaged.size()), c.bytes.size(), c.bytes);
        ASSERT_TRUE(vq::WriteFileAtomically(dir.File("damaged"), damaged));
        EXPECT_FALSE(ReadProgramVersion(dir.File("damaged"))) << c.what;
    }
}

}  // namespace
