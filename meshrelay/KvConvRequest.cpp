/*
 * Converts conversion requests to and from lines of key and value, driven by one table that pairs
 * each key with a member of the record. Reading finds the row of a line and stores the value by
 * the member's type; writing walks the same table from top to bottom, so a new key needs just a
 * row as long as its type is one the variant holds. Times travel as a single packed integer in
 * both directions. The reader holds one record at a time and hands it on when the next one begins
 * or the input ends.
 */
#include "meshrelay/KvConvRequest.h"

#include <cstdio>
#include <span>
#include <utility>
#include <variant>

#include "foundation/KvKeyTable.h"
#include "platform/Encoding.h"

namespace {

using R = KvConvRequest;

// A key of the request record: its member and, for texts, the field's width.
struct KvRequestKeyRow {
    using Member = std::variant<std::string R::*, KvRequestTime R::*, int R::*, double R::*>;

    const char* key;
    // The alternative held here selects the branch in ReadKeyValue and WriteKeyValue at compile
    // time.
    Member member;
    // Used for texts alone; a text row that left it at 0 would have no room for its value.
    std::size_t maxBytes = 0;
};

// In the order the history file writes them.
// clang-format off
const KvRequestKeyRow kKeys[] = {
    {"FILE",    &R::file, R::kMaxPathBytes},
    {"NAME",    &R::name, R::kMaxNameBytes},
    {"CPU",     &R::cpu,  R::kMaxNameBytes},
    {"REQUEST", &R::requestTime},
    {"END",     &R::endTime},
    {"TYPE",    &R::type},
    {"STATUS",  &R::status},
    {"SRF",     &R::srf},
    {"CRV",     &R::crv},
    {"REASON",  &R::reason, R::kMaxReasonBytes},
};
// clang-format on

constexpr std::string_view kFileKey = "FILE";

bool ReadKeyValue(R& request, const KvRequestKeyRow& row, std::string_view value) {
    return std::visit(
        [&](auto member) {
            auto& m = request.*member;
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, std::string>) {
                m = vq::CutToCp932Bytes(value, row.maxBytes);
                return true;
            } else if constexpr (std::is_same_v<T, KvRequestTime>) {
                // Unpacked only after a successful scan, so a bad number leaves the time as it
                // was.
                int packed = 0;
                if (!ReadKeyText(value, packed)) return false;
                m = KvRequestTime::Unpack(packed);
                return true;
            } else {
                return ReadKeyText(value, m);
            }
        },
        row.member);
}

int WriteKeyValue(const R& request, const KvRequestKeyRow& row, KvTextFile& out) {
    return std::visit(
        [&](auto member) {
            const auto& m = request.*member;
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return out.WriteString(row.key, m);
            } else if constexpr (std::is_same_v<T, KvRequestTime>) {
                return out.WriteInt(row.key, m.Packed());
            } else if constexpr (std::is_same_v<T, int>) {
                return out.WriteInt(row.key, m);
            } else {
                return out.WriteDouble(row.key, m);
            }
        },
        row.member);
}

}  // namespace

// The bytes are summed as signed values, so an unset month of 255 counts as -1 and an unset time
// packs to -16777216. For 12/12 10:05 the sum is 201326592 + 786432 + 2560 + 5 = 202115589. Unpack
// gives the same bytes back as long as day, hour and minute are below 128; a negative one would
// borrow from the byte above it.
std::int32_t KvRequestTime::Packed() const {
    auto b = [](std::uint8_t byte) {
        return static_cast<std::int32_t>(static_cast<std::int8_t>(byte));
    };
    return b(month) * 16777216 + b(day) * 65536 + b(hour) * 256 + b(minute);
}

KvRequestTime KvRequestTime::Unpack(std::int32_t packed) {
    // Taken as unsigned bits: -16777216 is FF000000 in hex, which gives back month 255 and zeros.
    const auto bits = static_cast<std::uint32_t>(packed);
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

std::string KvRequestTime::Text() const {
    auto b = [](std::uint8_t byte) { return static_cast<int>(static_cast<std::int8_t>(byte)); };
    // The longest text, four times -128 with its separators, is 19 characters. An unset time reads
    // "-1/ 0- 0: 0".
    char text[32];
    std::snprintf(text, sizeof text, "%2d/%2d-%2d:%2d", b(month), b(day), b(hour), b(minute));
    return text;
}

std::string_view KvConvRequest::StatusText(int status) {
    // Indexed by the status value, so the order must follow kConverted to kUnknown. Anything
    // outside, such as the initial -1, gets the last text.
    static constexpr std::string_view kTexts[] = {"変換終了", "エラー終了", "待機",
                                                  "計算中",   "拡張用",     "不明"};
    return status >= kConverted && status <= kUnknown ? kTexts[status] : kTexts[kUnknown];
}

int KvConvRequest::Write(KvTextFile& out) const {
    int ok = out.WriteText("#\n");
    // The write stands before "&& ok" so that the remaining keys are still written after one has
    // failed; a single failure makes the result 0.
    for (const KvRequestKeyRow& row : kKeys) ok = WriteKeyValue(*this, row, out) && ok;
    return ok;
}

void ReadRequestRecords(KvTextReader& in, const std::function<bool(KvConvRequest&&)>& take) {
    KvConvRequest current;
    std::string line;
    while (in.Next(line)) {
        std::string_view value;
        const KvRequestKeyRow* row = FindKeyRow(std::span(kKeys), line, value);
        if (!row) continue;
        // A FILE line closes the current record only if that already has a file. With NAME, FILE
        // a, FILE b, the first FILE joins the NAME before it, and the second hands over a and
        // starts from a fresh record with default values.
        if (row->key == kFileKey && !current.file.empty() &&
            !take(std::exchange(current, KvConvRequest()))) {
            return;
        }
        ReadKeyValue(current, *row, value);
    }
    // No FILE line follows the last record, so it is handed over here; input without any file
    // yields nothing.
    if (!current.file.empty()) take(std::move(current));
}
