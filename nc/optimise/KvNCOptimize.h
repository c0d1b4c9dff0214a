#pragma once

// What the feed optimisation of one program reads besides the program: the settings and machine
// values of its feed passes, and what OptimizeProgram needs to write the optimised program and its
// load report and to hand the written program to the project.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/KvGLHandle.h"
#include "nc/optimise/KvNCOutput.h"

class KvNCData;

// The settings and machine values the feed passes read.
struct KvFeedSettings {
    int appRatio = 0;         // APP-RATIO: copied approach feeds are scaled too
    int vertG01 = 0;          // VERT-G01: vertical feed moves are optimised as well
    int blockFeed = 0;        // BLOCK-FEED: a piece never runs faster than the one after it
    double smoothArea = 0.0;  // SMOOTH-AREA: length each way the volumes are averaged over, mm
    double smoothLen = 0.0;   // SMOOTH-LEN: longer pieces keep their own volume, mm
    double feedAcc = 0.0;     // the machine's FEED-ACC: rise of the feed per piece, percent
};

// Where OptimizeProgram writes and whom it tells.
struct KvOptimizeEnv {
    KvFeedSettings feeds;
    KvOutputNaming naming;
    KvNCWriteSettings write;
    // The programs of the slots before this one, for the canned-cycle rewrite's reference.
    std::span<const KvNCData* const> earlier;
    int rapidFeed = 12000;  // the machine's rapid feed, for the load report
    int createCsv = 0;      // CREATE-CSV
    int errorOut = 0;       // ERROR-OUT
    int errorType = 0;      // ERROR-TYPE: error shapes as IGES
    int optNcAll = 0;       // OPT-NC-ALL: unchanged programs are copied to the optimised name
    int aircutNc = 0;       // AIRCUT-NC: programs that cut nothing are optimised too
    // The work's X pitch, added to the stick-out when the tool carries an extra body.
    double workPitchX = 0.0;
    // The step's tool setting asks for no extra body.
    bool noToolBody = false;
    // The error marks, rebuilt after the optimisation.
    KvGLHandle gl{};
    double overLoad = 0.0;
    // Loads the written program into the step's optimised slot: the loaded program, or null
    // when it could not be loaded; std::bad_alloc when memory ran out while it was read. Empty:
    // nothing is loaded.
    std::function<const KvNCData*(const std::string& path)> loadOptimized;
    // Empties the step's optimised slot.
    std::function<void()> clearOptimized;
    // Nothing reads the program after its step (a batch run, a program no other one calls):
    // once its outputs are written its blocks are given back before the written program is
    // loaded, so that a long program is not held twice. A program with canned cycles is kept:
    // a later step's rewrite reads it.
    bool releaseWritten = false;
    // The load report may be written on a thread of its own while the written program is
    // loaded: the run has threads to spare, and the blocks it reads may be held that long (a
    // program whose blocks are given back is held beside the loaded one only when it is short).
    bool loadReportAside = false;
};

// OptimizeProgram's results.
enum KvOptimizeResult : int {
    kOptimizeUnchanged = 1,  // nothing to rewrite; the program was reported as it is
    kOptimizeWritten = 0,
    kOptimizeFailed = -1,       // not written, or written with bad arc data
    kOptimizeWrittenNote = -2,  // written, but it cuts nothing or its load report failed
};

// The texts Optimize leaves in the error report.
inline constexpr std::string_view kNotOptimisableText =
    "切削しない NC ですので、最適化できません。\n";
inline constexpr std::string_view kNotOptimisableHintText =
    " -> 最適化する場合は、環境設定の「エアカットのNCを最適化する」を On にしてください。\n";
inline constexpr std::string_view kOptimizedNcText = "最適化 NC : ";
inline constexpr std::string_view kNoClearanceText =
    "パス追加のクリアランス高さが計算できませんでした。\n";
inline constexpr std::string_view kNcNotSavedText = "NC ファイルが保存できませんでした。\n";
inline constexpr std::string_view kCutsNothingText = "切削しない NC です。\n";
// A program whose lines give no move at all (lower-case words are no words) was not checked.
inline constexpr std::string_view kNoMovesText =
    "工具を動かす行がないため、この NC はチェックされていません。"
    "(NC のアドレスは大文字で書きます: G01 X10.)\n";
inline constexpr std::string_view kBadArcsText =
    "最適化 NC の円弧のデータが不正です。 [ %d -> %d ]\n";
inline constexpr std::string_view kCsvNotSavedText = "CSV ファイルが保存できませんでした。\n";
inline constexpr std::string_view kNoStickOutText =
    "突き出し長さが計算できませんでした。(加工データが無い、など)\n";
inline constexpr std::string_view kStickOutNeckText =
    "突き出し長さは %.1lfmm 首下長さは %.1lfmm 以上必要です。\n";
inline constexpr std::string_view kStickOutText = "突き出し長さは %.1lfmm 以上必要です。\n";
// Pieces whose feed could not be computed keep their programmed feed.
inline constexpr std::string_view kFeedsKeptText =
    "送り速度が計算できないため、指令値のままにしました。 [ %d 箇所 ]\n";
inline constexpr std::string_view kNoTeethText =
    "刃数または回転数が無いため、送り速度は指令値のままです。\n";
