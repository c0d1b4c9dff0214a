// The work edits on their files: golden small maps for every move and the offset, the material
// written into the header alone, and failures that leave the file as it was.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "project/KvWorkEdit.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZmapText.h"

namespace {

struct Edit {
    std::string kind;
    std::array<double, 3> values{};
};

struct GoldenCase {
    std::string name;
    std::vector<Edit> edits;
    std::string from;  // the maps in the text form of ZmapText
    std::string to;
};

// The cases of the fixture: a case's "from" and "to" each take the lines up to the next
// keyword line as their map's text.
std::vector<GoldenCase> ReadCases(const std::string& path) {
    std::ifstream in(path);
    std::vector<GoldenCase> cases;
    std::string* map = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        words.imbue(std::locale::classic());
        std::string word;
        words >> word;
        if (word == "case") {
            map = nullptr;
            cases.emplace_back();
            std::getline(words >> std::ws, cases.back().name);
        } else if (word == "do") {
            Edit edit;
            words >> edit.kind >> edit.values[0] >> edit.values[1] >> edit.values[2];
            cases.back().edits.push_back(edit);
        } else if (word == "from" || word == "to") {
            map = word == "from" ? &cases.back().from : &cases.back().to;
        } else if (word == "end") {
            map = nullptr;
        } else if (map) {
            *map += line + "\n";
        }
    }
    return cases;
}

KvWorkEditResult Apply(const std::string& path, const Edit& edit) {
    const auto& v = edit.values;
    if (edit.kind == "offset") return OffsetWorkFile(path, v[0], v[1], nullptr);
    KvWorkMove move;
    if (edit.kind == "origin") move = {KvWorkMove::kOrigin, v[0], v[1], v[2], false};
    if (edit.kind == "flip") move = {KvWorkMove::kFlip, v[0], 0, v[1], v[2] != 0};
    if (edit.kind == "left") move.kind = KvWorkMove::kRotateLeft;
    if (edit.kind == "right") move.kind = KvWorkMove::kRotateRight;
    return EditWorkFile(path, [&](KvZmap2& map) { return MoveWork(map, move); });
}

void ExpectSameMap(const KvZmap2& got, const KvZmap2& want) {
    const KvZmapHeader& g = got.Header();
    const KvZmapHeader& w = want.Header();
    ASSERT_EQ(g.nx, w.nx);
    ASSERT_EQ(g.ny, w.ny);
    EXPECT_FLOAT_EQ(g.pitchX, w.pitchX);
    EXPECT_FLOAT_EQ(g.pitchY, w.pitchY);
    EXPECT_FLOAT_EQ(g.originX, w.originX);
    EXPECT_FLOAT_EQ(g.originY, w.originY);
    EXPECT_FLOAT_EQ(g.baseZ, w.baseZ);
    EXPECT_FLOAT_EQ(g.minZ, w.minZ);
    EXPECT_FLOAT_EQ(g.maxZ, w.maxZ);
    for (int iy = 0; iy < w.ny; ++iy) {
        for (int ix = 0; ix < w.nx; ++ix) {
            const auto i = static_cast<std::size_t>(want.Index(ix, iy));
            EXPECT_EQ(got.Codes()[i], want.Codes()[i]) << "cell " << ix << ", " << iy;
            EXPECT_FLOAT_EQ(got.Heights()[i], want.Heights()[i]) << "cell " << ix << ", " << iy;
        }
    }
}

TEST(KvWorkEdit, EditsGiveTheGoldenMaps) {
    const std::vector<GoldenCase> cases =
        ReadCases(std::string(VARNQUIL_TEST_DATA_DIR) + "/workedit/edits.txt");
    ASSERT_EQ(cases.size(), 9u);
    vqtest::TempFolder folder;
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        KvZmap2 from, want;
        ASSERT_TRUE(vqtest::ReadZmapText(c.from, from));
        ASSERT_TRUE(vqtest::ReadZmapText(c.to, want));
        const std::string path = folder.File("work.zmp");
        ASSERT_EQ(from.Save(path), 1);
        for (const Edit& edit : c.edits) ASSERT_EQ(Apply(path, edit), kWorkEdited) << edit.kind;
        KvZmap2 got;
        ASSERT_EQ(got.Load(path), 1);
        ExpectSameMap(got, want);
    }
}

// The material goes into the header; the cells stay byte for byte.
TEST(KvWorkEdit, TheMaterialRewritesTheHeaderOnly) {
    vqtest::TempFolder folder;
    const std::string path = folder.File("work.zmp");
    KvZmap2 map;
    ASSERT_EQ(map.CreateBox(1, 10, 10, 5, 1, 0, 0, 0, 0), 1);
    ASSERT_EQ(map.Save(path), 1);
    const std::string before = vq::ReadWholeFile(path).value_or("");
    ASSERT_EQ(SetWorkMaterial(path, "S50C", {1.5, 1, 1, 1, 1, 0.8}), kWorkEdited);
    const std::string after = vq::ReadWholeFile(path).value_or("");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(KvZmapHeader::kSize), before.substr(KvZmapHeader::kSize));
    KvZmap2 read;
    ASSERT_EQ(read.LoadHeader(path), 1);
    EXPECT_STREQ(read.Header().materialName.data(), "S50C");
    EXPECT_FLOAT_EQ(read.Header().materialCoefs[0], 1.5f);
    EXPECT_FLOAT_EQ(read.Header().materialCoefs[5], 0.8f);
}

// A work file that cannot be replaced (its temporary's name would be too long for the folder,
// as a folder without write access refuses it) keeps every byte; a file that is no map, an
// offset of no radius and a missing file are refused before anything is written.
TEST(KvWorkEdit, FailedEditsLeaveTheFileAsItWas) {
    vqtest::TempFolder folder;
    KvZmap2 map;
    ASSERT_EQ(map.CreateBox(1, 10, 10, 5, 1, 0, 0, 0, 0), 1);
    const std::string longName = folder.File(std::string(250, 'w') + ".zmp");
    ASSERT_EQ(map.Save(folder.File("w.zmp")), 1);
    // Written in place: the atomic writer cannot make its temporary beside such a name either.
    std::filesystem::copy_file(folder.File("w.zmp"), longName);
    const std::string before = vq::ReadWholeFile(longName).value();
    const KvWorkMove left{KvWorkMove::kRotateLeft};
    EXPECT_EQ(EditWorkFile(longName, [&](KvZmap2& m) { return MoveWork(m, left); }), kWorkNotSaved);
    EXPECT_EQ(OffsetWorkFile(longName, 1, 1, nullptr), kWorkNotSaved);
    EXPECT_EQ(SetWorkMaterial(longName, "SKD11", {1, 1, 1, 1, 1, 1}), kWorkNotSaved);
    EXPECT_EQ(vq::ReadWholeFile(longName).value(), before);

    const std::string path = folder.File("w.zmp");
    const std::string saved = vq::ReadWholeFile(path).value();
    EXPECT_EQ(OffsetWorkFile(path, 0.0005, 1, nullptr), kWorkNotEdited);
    EXPECT_EQ(EditWorkFile(path, [](KvZmap2&) { return false; }), kWorkNotEdited);
    EXPECT_EQ(vq::ReadWholeFile(path).value(), saved);
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("text.zmp"), "no map"));
    EXPECT_EQ(EditWorkFile(folder.File("text.zmp"), [](KvZmap2&) { return true; }),
              kWorkUnreadable);
    EXPECT_EQ(EditWorkFile(folder.File("missing.zmp"), [](KvZmap2&) { return true; }),
              kWorkUnreadable);
    EXPECT_EQ(vq::ReadWholeFile(folder.File("text.zmp")).value(), "no map");
}

}  // namespace
