// Speed of the instruction-sheet books on a large book: one sheet of 560,000 rows, 26 MB packed,
// whose sheet part unpacks to about 290 MB (made once by the sheet tests' generator). Reading
// takes the 300 job rows after the header, as Sheetreader does; the write-back writes results
// into 200 rows and saves the book, as Sheetwriter does. Each is set against the least a
// streaming write-back must do with the same sheet part: unpack it and pack it again at the
// same compression level, with nothing parsed. Rates are in bytes of the sheet part per second.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/Process.h"
#include "sheet/KvExcelBook.h"
#include "sheet/XlsxArchive.h"

namespace {

constexpr int kRows = 560000;
constexpr const char* kSheetPart = "xl/worksheets/sheet1.xml";

// The book, made on first use in a folder removed at the end.
class BigBook {
public:
    BigBook() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vqbench-sheetXXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        folder_ = pattern;
        const std::string book = folder_ + "/big.xlsx";
        if (vq::RunProgram(
                {"/usr/bin/python3", VARNQUIL_BOOKS_SCRIPT, "big", book, std::to_string(kRows)},
                600000) == 0) {
            path_ = book;
            partBytes_ = std::filesystem::file_size(book);
            XlsxArchive archive(book);
            zip_stat_t stat;
            if (zip_stat(archive.Handle(), kSheetPart, 0, &stat) == 0) partBytes_ = stat.size;
        }
    }
    ~BigBook() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    const std::string& Path() const { return path_; }
    const std::string& Folder() const { return folder_; }
    std::int64_t PartBytes() const { return static_cast<std::int64_t>(partBytes_); }

private:
    std::string folder_;
    std::string path_;
    std::uint64_t partBytes_ = 0;
};

const BigBook& Book(benchmark::State& state) {
    static const BigBook book;
    if (book.Path().empty()) state.SkipWithError("the large book could not be made");
    return book;
}

void ReadJobRows(benchmark::State& state) {
    const BigBook& big = Book(state);
    for (auto _ : state) {
        KvExcelBook book;
        book.StartExcel();
        if (!book.OpenBook(big.Path()) || !book.SelectSheet(1)) {
            state.SkipWithError(book.LastError().c_str());
            break;
        }
        std::string text;
        for (int row = 2; row <= 301; ++row) {
            book.ReadCell(3, row, text, 64);
            book.ReadCell(4, row, text, 64);
        }
        benchmark::DoNotOptimize(text);
    }
    vqbench::SetRate(state, "part bytes/s", big.PartBytes());
}

void WriteBack(benchmark::State& state) {
    const BigBook& big = Book(state);
    const std::string copy = big.Folder() + "/written.xlsx";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(big.Path(), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        KvExcelBook book;
        book.StartExcel();
        if (!book.OpenBook(copy) || !book.SelectSheet(1)) {
            state.SkipWithError(book.LastError().c_str());
            break;
        }
        for (int row = 2; row <= 201; ++row) {
            book.WriteCell(22, row, "'0:05:30");
            book.WriteCell(23, row, "12.5");
            book.WriteCell(24, row, "'0:04:10");
            book.WriteCell(25, row, "11.25");
        }
        if (!book.Save()) {
            state.SkipWithError(book.LastError().c_str());
            break;
        }
    }
    vqbench::SetRate(state, "part bytes/s", big.PartBytes());
}

// The sheet part unpacked and packed again at the write-back's level, the packed bytes thrown
// away.
void UnpackAndPack(benchmark::State& state) {
    const BigBook& big = Book(state);
    std::vector<char> in(1 << 18);
    std::vector<unsigned char> out(1 << 18);
    for (auto _ : state) {
        XlsxArchive archive(big.Path());
        PartReader reader(archive, kSheetPart, XlsxArchive::kMaxPartBytes);
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::size_t got = 0;
        do {
            got = reader.Read(in.data(), in.size());
            z.next_in = reinterpret_cast<unsigned char*>(in.data());
            z.avail_in = static_cast<unsigned>(got);
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<unsigned>(out.size());
                deflate(&z, got == 0 ? Z_FINISH : Z_NO_FLUSH);
            } while (z.avail_out == 0);
        } while (got != 0);
        benchmark::DoNotOptimize(z.total_out);
        deflateEnd(&z);
    }
    vqbench::SetRate(state, "part bytes/s", big.PartBytes());
}

}  // namespace

BENCHMARK(ReadJobRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WriteBack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(UnpackAndPack)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    return vqbench::RunWithRatios(
        {"part bytes/s",
         "sheet book",
         {{"ReadJobRows", "UnpackAndPack"}, {"WriteBack", "UnpackAndPack"}},
         14,
         14,
         3,
         "  (reference: the sheet part unpacked and packed again)"});
}
