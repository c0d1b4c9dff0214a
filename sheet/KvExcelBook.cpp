/*
 * Drives one workbook through calls that mostly answer 1 or 0. StartExcel has to precede OpenBook,
 * which first probes whether the file can be had, and SelectSheet has to precede any cell access
 * that is to yield or store something. Workbook errors while opening or saving are caught and kept
 * as text in lastError_, whereas those from cell reads pass through to the caller. CloseBook also
 * ends the started state, so opening again needs another StartExcel.
 */
#include "sheet/KvExcelBook.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/Path.h"

namespace {

// The lock files office programs leave beside a book they have open.
bool HasOfficeLockFile(const std::string& path) {
    // For "book.xls" this looks for ".~lock.book.xls#" and "~$book.xls". The names are appended
    // directly, which relies on the folder text ending in its separator.
    const std::string folder = vq::FolderOf(path);
    const std::string name = vq::FileNameOf(path);
    return vq::FileExists(folder + ".~lock." + name + "#") || vq::FileExists(folder + "~$" + name);
}

// An exclusive lock that fails means another program holds the file.
bool ExclusiveLockFails(int fd) {
    // LOCK_NB makes a held lock fail at once instead of blocking. The lock is only a probe and is
    // released below, so nothing stays locked when the book is opened afterwards.
    bool fails = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!fails) {
        // A record lock of another process (office programs take those) also counts.
        struct flock probe {};
        // Start and length stay zero, which covers the whole file. F_GETLK places no lock: it sets
        // l_type to F_UNLCK if a write lock would be possible, and otherwise describes the lock in
        // the way.
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        fails = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
        ::flock(fd, LOCK_UN);
    }
    return fails;
}

// Why the file cannot be had for ourselves, if it cannot.
std::optional<WorkbookError::Reason> WhyUnavailable(const std::string& path) {
    // Without waiting: a named pipe must be refused, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? WorkbookError::kMissing
                                                   : WorkbookError::kUnreadable;
    }
    struct stat info;
    std::optional<WorkbookError::Reason> reason;
    // Opening a directory or a pipe read-only can succeed, so the file type is checked on the
    // descriptor before any lock is probed.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = WorkbookError::kUnreadable;
    } else if (HasOfficeLockFile(path) || ExclusiveLockFails(fd)) {
        reason = WorkbookError::kOpenElsewhere;
    }
    ::close(fd);
    return reason;
}

std::string TrimBlanksAndTabs(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

}  // namespace

KvExcelBook::KvExcelBook() {
    Reset();
}

KvExcelBook::~KvExcelBook() {
    CloseBook();
}

void KvExcelBook::Reset() {
    book_.reset();
    fileName_.clear();
    filter_.clear();
    currentSheet_ = 1;
    started_ = false;
    sheetChosen_ = false;
    messageBoxes = 0;
    displayAlerts = 0;
}

void KvExcelBook::Box(const std::string& text, const char* caption, unsigned type) const {
    if (messageBoxes != 0) vq::ShowMessage(text, type, caption);
}

int KvExcelBook::StartExcel() {
    started_ = true;
    return 1;
}

int KvExcelBook::IsFileLocked(const std::string& path) {
    return Unavailable(path) ? 1 : 0;
}

std::optional<WorkbookError::Reason> KvExcelBook::Unavailable(const std::string& path) const {
    const std::optional<WorkbookError::Reason> reason = WhyUnavailable(path);
    if (reason) Box(path + "\r\nは開かれています。", "エラー", vq::MbOk | vq::MbIconWarning);
    return reason;
}

int KvExcelBook::OpenBook(const std::string& path) {
    lastError_.clear();
    if (!started_) return 0;
    if (const std::optional<WorkbookError::Reason> reason = Unavailable(path)) {
        lastError_ = WorkbookErrorText(*reason, {});
        return 0;
    }
    try {
        // If this throws, the assignment never happens: a book opened earlier stays in place with
        // its file name and chosen sheet.
        book_ = OpenWorkbookFile(path);
    } catch (const WorkbookError& e) {
        lastError_ = e.what();
        return 0;
    } catch (const std::bad_alloc&) {
        lastError_ = WorkbookErrorText(WorkbookError::kTooLarge, vq::FileNameOf(path));
        return 0;
    }
    fileName_ = path;
    // currentSheet_ keeps its old number, so this flag is what stops cell calls from using it on
    // the new book.
    sheetChosen_ = false;
    return 1;
}

void KvExcelBook::CloseBook() {
    book_.reset();
    sheetChosen_ = false;
    started_ = false;
}

int KvExcelBook::SelectSheet(int number) {
    if (!book_) return 0;
    // Below 1 is refused as well: there is no such sheet to read or write.
    if (number > book_->SheetCount() || number < 1) {
        Box("ワークシート番号が、ワークシート数を超えています。", "警告",
            vq::MbOk | vq::MbIconWarning);
        return 0;
    }
    currentSheet_ = number;
    sheetChosen_ = true;
    Box(book_->SheetName(number), "確認", vq::MbOk | vq::MbIconInformation);
    return 1;
}

std::string KvExcelBook::GetSheetName(int number) const {
    return book_ ? book_->SheetName(number) : std::string();
}

int KvExcelBook::FindSheetsByPrefix(std::vector<int>& numbers) {
    if (!book_) return 0;
    filter_ = kSheetPrefix;
    int found = 0;
    for (int i = 1; i <= book_->SheetCount(); ++i) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (book_->SheetName(i).rfind(kSheetPrefix, 0) == 0) {
            numbers.push_back(i);
            ++found;
        }
    }
    return found;
}

int KvExcelBook::FindSheetsByName(const std::string& name, std::vector<int>& numbers) {
    if (!book_) return 0;
    filter_ = name;
    int found = 0;
    for (int i = 1; i <= book_->SheetCount(); ++i) {
        // Only the sheet's name is trimmed: "A" finds a sheet called "A ", but searching for "A "
        // finds neither.
        if (name.empty() || TrimBlanksAndTabs(book_->SheetName(i)) == name) {
            numbers.push_back(i);
            ++found;
        }
    }
    return found;
}

int KvExcelBook::ReadCell(int column, int row, std::string& text, int size) {
    text.clear();
    if (!book_) return 0;
    // Having no chosen sheet or a cell outside the sheet counts as success with empty text; 0
    // means only that no book is open.
    if (!sheetChosen_ || !IsCellInSheet(row, column)) return 1;
    // The workbook takes row before column, the reverse of this class's own order.
    std::string shown = book_->CellText(currentSheet_, row, column);
    // Every reader of the text writes it into a line-based file.
    for (char& c : shown) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    // One byte of size is reserved, so 256 allows 255 bytes of text; zero or a negative size gives
    // a limit of 0.
    text = vq::CutToCp932Bytes(shown, size > 0 ? static_cast<std::size_t>(size - 1) : 0);
    return 1;
}

std::optional<double> KvExcelBook::ReadCellNumber(int column, int row) {
    if (!book_ || !sheetChosen_ || !IsCellInSheet(row, column)) return std::nullopt;
    const CellValue value = book_->CellContent(currentSheet_, row, column);
    // The kind has to be tested because a truth value also keeps 0 or 1 in number.
    if (value.kind != CellValue::kNumber) return std::nullopt;
    return value.number;
}

int KvExcelBook::WriteCell(int column, int row, const std::string& text) {
    if (!book_ || !sheetChosen_) return 0;
    return book_->SetCell(currentSheet_, row, column, text) ? 1 : 0;
}

int KvExcelBook::Save() {
    lastError_.clear();
    if (!book_) return 0;
    try {
        book_->Save();
        return 1;
    } catch (const WorkbookError& e) {
        lastError_ = e.what();
    } catch (const std::bad_alloc&) {
        lastError_ = WorkbookErrorText(WorkbookError::kTooLarge, vq::FileNameOf(fileName_));
    }
    return 0;
}
