#pragma once

// The writer behind every key-value file of the suite, the error report (text or HTML) and the
// project report CSV. Texts are UTF-8 here and CP932 with CRLF line ends on disk. A new file is
// written to a temporary file that replaces the old one only at a successful Close, so a failed
// write, or an exception or early return that destroys the object before Close, never leaves a
// cut-off settings or report file; extending does the same with the old file's bytes copied in
// first, and appending writes straight to the file.

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/FileIo.h"

class KvTextFile {
public:
    enum Format { kText = 0, kHtml = 1, kCsv = 2 };
    // Open modes: 0 create or replace, 1 read an existing file (nothing can be written), 2
    // append, 3 no file (the object writes nothing), 4 extend: replace with the old file's bytes
    // followed by what is written (the old file stays whole until Close). Any other value
    // counts as 0.
    enum OpenMode { kCreate = 0, kRead = 1, kAppend = 2, kNoFile = 3, kExtend = 4 };

    KvTextFile(const std::string& path, int mode);
    // A new file not closed by Close is discarded (the old file stays as it was); an appended
    // or read file is closed.
    virtual ~KvTextFile();
    KvTextFile(const KvTextFile&) = delete;
    KvTextFile& operator=(const KvTextFile&) = delete;

    bool IsOpen() const;
    int GetFormat() const { return format_; }
    void SetFormat(int format) { format_ = format; }

    // Every writer returns 1 when it wrote and 0 when no file is open or a write failed. The
    // bytes are gathered and handed to the file in large writes, so a failure of the disk
    // shows at a later write, at Flush or at Close.
    // In WriteText a pair "%%" becomes one "%"; in HTML "&", "<" and ">" are escaped and a
    // text ending in a line feed is followed by "<BR>\n". Markup goes through WriteVerbatim.
    int WriteText(std::string_view text);
    int NewLine();
    // The text as it stands ("%%" stays two characters): lines of programs copied or rewritten.
    int WriteVerbatim(std::string_view text) { return Put(text); }
    // WriteVerbatim and NewLine in one: the line writers of long reports and programs.
    int WriteLine(std::string_view text);
    // WriteLine of a line the caller knows to be plain (IsPlainText): a report line built of
    // numbers and separators need not be looked at again.
    int WritePlainLine(std::string_view text);
    // True when the text holds only ASCII characters and no line feed: the same bytes in
    // CP932, and one line.
    static bool IsPlainText(std::string_view text);
    int WriteSpaces(int count);
    // In HTML, index 0..7 starts text of that colour (ending the colour before); any other
    // index ends the current colour. Nothing in the other formats.
    virtual int SetColor(int index);
    // "#" comment lines with the title and date, or the CSV "==== SYSTEM DATA ====" block.
    int WriteHeader(std::string_view title = {});
    int WriteString(std::string_view key, std::string_view text);
    int WriteInt(std::string_view key, int value);
    int WriteDouble(std::string_view key, double value);
    int WriteStringList(std::string_view key, std::span<const std::string> texts);
    int WriteIntList(std::string_view key, std::span<const int> values);
    int WriteDoubleList(std::string_view key, std::span<const double> values);

    // Hands what was written so far to the file (a new file to its temporary, which takes the
    // file's name at Close): false when no file is open or a write failed.
    bool Flush();
    // Finishes the file: true when every write and the close succeeded (and, for a new file,
    // it replaced the old one). Later writes return 0.
    bool Close();
    // True once a write failed.
    bool Failed() const { return failed_; }

    // A double as the key-value files write it: "%lf" when |x| > 0.001 or x is 0, else "%le".
    static std::string FormatDouble(double value);

private:
    // Writes UTF-8 text as CP932 with CRLF line ends (a line feed gets a carriage return before
    // it unless the text has one there).
    int Put(std::string_view text);
    // Put and the line end.
    int PutLine(std::string_view text);
    // The bytes as they go to the file: gathered, and handed on in large writes.
    void Queue(std::string_view bytes);
    // Hands the gathered bytes to the file; false when that failed.
    bool WritePending();

    int format_ = kText;
    bool fontOpen_ = false;
    bool failed_ = false;
    std::unique_ptr<vq::AtomicFileWriter> replaced_;  // mode 0
    std::FILE* stream_ = nullptr;                     // modes 1 and 2
    bool writable_ = false;
    // Bytes converted and not yet handed to the file: a report of a line a move writes tens of
    // thousands of short texts, and a call into the file's stream costs more than a line.
    std::string pending_;
};

// The text as HTML shows it: "&", "<" and ">" escaped, so that no text can start markup or a
// reference.
std::string HtmlEscaped(std::string_view text);
