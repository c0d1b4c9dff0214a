/*
 * Holds the built-in message texts in one constant table and finds them by id. Each row pairs an
 * id, made by MsgOf from a group name and a member name, with a string literal. FindBuiltinMsgText
 * walks the rows from the top and hands out the literal itself, with its placeholders still
 * unfilled; putting in the values is left to the caller. The table is never changed and the lookup
 * does not consult the catalogue, so the answer for an id is the same whether or not a catalogue
 * is loaded.
 */
#include "foundation/KvMsgBuiltins.h"

#include <algorithm>

namespace {

// One row of the table. An id should occur in one row only: the search stops at the first match,
// so a second row with the same id would never be returned. With unique ids the order of the rows
// has no effect on the result, and the grouping by message group only helps the reader.
struct BuiltinText {
    // The search key, compared as a whole. It stands for the group and the member together, so a
    // row is found only through the pair of names it was built from, and renaming a member in the
    // message tables means changing its row here as well.
    MsgId id;
    // A printf-style format wherever it holds placeholders, so their number, order and types are
    // bound to the values passed by the message site. CALC-MSG/NO-TOOL2 takes a number and then a
    // string; PROJECT-MSG/ILLEGAL-INITPOS takes two integers and then a floating-point value. A
    // percent sign meant as text is doubled, as in CALC-MSG/NO-CALC-SPEED, which therefore takes
    // one value, for its %d. Changing a placeholder here also changes which catalogue texts can
    // replace the entry.
    const char* text;
};

// The texts shown when no catalogue is loaded. Placeholders are those the site fills; a
// catalogue text replaces one only when it has the same placeholders.
const BuiltinText kBuiltinTexts[] = {
    {MsgOf("PROJECT-MSG", "NO-PROJECT"), "プロジェクトが作成されていません。"},
    {MsgOf("PROJECT-MSG", "NO-PROJECTW"), "プロジェクトのワークが作成されていません。"},
    {MsgOf("PROJECT-MSG", "NOT-LOADNC"), "NC プログラムが読み込まれていません。"},
    {MsgOf("PROJECT-MSG", "NO-NC"), "NC プログラムがありません。"},
    {MsgOf("PROJECT-MSG", "NC-SAVE"),
     "NC プログラムを更新しました。\n"
     "[ %s ]"},
    {MsgOf("PROJECT-MSG", "NO-PROJECTNM"), "プロジェクト名が入力されていません。"},
    {MsgOf("PROJECT-MSG", "NO-PROJECTNM2"), "プロジェクト名が入力されていません。消去しますか。"},
    {MsgOf("PROJECT-MSG", "SELECT-MES"), "選択\tF\t全長(mm)"},
    {MsgOf("PROJECT-MSG", "ALL-NC-DEL"), "全 NC を消去して良いですか。"},
    {MsgOf("PROJECT-MSG", "CALC-INITPOS"), "NC の復帰位置から工具初期位置を計算しますか"},
    {MsgOf("PROJECT-MSG", "CANNOT-CALC-INITPOS"), "復帰位置から工具初期位置を計算できません。"},
    {MsgOf("PROJECT-MSG", "ILLEGAL-INITPOS"),
     "No.%d と No.%d の復帰位置が違います。(誤差 %.3lfmm)"},

    {MsgOf("FILE-MSG", "CANNOT-OPEN-STL"), "STL ファイルが開けません。"},
    {MsgOf("FILE-MSG", "FILE-TYPE"), "STL ファイルではありません。"},
    {MsgOf("FILE-MSG", "UPDATE"), "%s を更新しました。"},
    {MsgOf("FILE-MSG", "CREATE-FILE"), "%s を作成しました。"},
    {MsgOf("FILE-MSG", "CANNOT-SAVE"), "%s が作成できません。"},
    {MsgOf("FILE-MSG", "CANNOT-USE"),
     "ファイルが使用できません。\n"
     "[ %s ]"},
    {MsgOf("FILE-MSG", "NO-FILENAME"), "ファイル名が入力されていません。"},
    {MsgOf("FILE-MSG", "NO-FOLDERNAME"), "フォルダ名が入力されていません。"},
    {MsgOf("FILE-MSG", "INIT-FOLDER"), "規定フォルダに変更しますか"},
    {MsgOf("FILE-MSG", "OVERWRITE"), "上書きしますか？"},

    {MsgOf("SYSTEM-MSG", "BUSY-WINDOWS"), "Windows がビジーのため、起動できませんでした。"},
    {MsgOf("SYSTEM-MSG", "BUSY-WINDOWS2"),
     "Windows がビジーのため、初期化できませんでした。\n"
     "続行しますか？"},
    {MsgOf("SYSTEM-MSG", "NO-TRANS"), "変換プログラムがインストールされていません。"},
    {MsgOf("SYSTEM-MSG", "ERR-TRANS"), "変換プログラムが実行できません。"},
    {MsgOf("SYSTEM-MSG", "TERMINATE-OK"), "終了しますか？"},
    {MsgOf("SYSTEM-MSG", "TERMINATE"), "Varnquil を終了します。"},

    {MsgOf("TOOL-MSG", "ADD-TOOL"),
     "%d 本の工具、 %d 本のホルダ、 %d 本のホルダセットを追加・変更しました。"},
    {MsgOf("TOOL-MSG", "LIMIT-TOOLNUM"), "工具の本数の上限を超えました。"},
    {MsgOf("TOOL-MSG", "ERR-EDGE"), "刃長が長すぎます。"},
    {MsgOf("TOOL-MSG", "ERR-RADI"), "刃先 R が小さすぎます。"},
    {MsgOf("TOOL-MSG", "ERR-NUM"), "入力数値が間違っています。"},
    {MsgOf("TOOL-MSG", "SET-ROTATE"),
     "１刃切削量を自動計算でおこなう場合は、回転数と刃数を指定してください。"},
    {MsgOf("TOOL-MSG", "OVERWRITE-TOOL"), "No.%d に同じ名称の工具があります。上書きしますか？"},
    {MsgOf("TOOL-MSG", "NO-HOLDER"), "ホルダ [ %s ] がありません。"},
    {MsgOf("TOOL-MSG", "DELETE-TOOL"), "No.%d [ %s ] を消去しますか？"},
    {MsgOf("TOOL-MSG", "ERR-TOOLLEN"), "工具長が短すぎます。（刃長＋つかみ長さより大きく）"},
    {MsgOf("TOOL-MSG", "ERR-TAPERFIG"), "テーパ径が工具径より小さくなっています。"},
    {MsgOf("TOOL-MSG", "ERR-TAPERANG"), "テーパ角度が間違っています。"},
    {MsgOf("TOOL-MSG", "ERR-TAPERANG2"), "テーパー角度が大きすぎます。"},
    {MsgOf("TOOL-MSG", "ERR-FLUTE"), "刃数が入力されていません。"},
    {MsgOf("TOOL-MSG", "NO-HEAD-NAME"), "工程番号が間違っています。"},
    {MsgOf("TOOL-MSG", "RENAME-HEAD"), "ヘッド名を修正しました。"},
    {MsgOf("TOOL-MSG", "LIMIT-HOLDERUM"), "ホルダの本数の上限を超えました。"},
    {MsgOf("TOOL-MSG", "OVERWRITE-HOLDER"), "No.%d に同じ名称のホルダがあります。上書きしますか？"},
    {MsgOf("TOOL-MSG", "DELETE-SELECT"), "選択したデータを消去しますか？"},
    {MsgOf("TOOL-MSG", "MARK-ON"), "マーク(*) をすべて On にしても良いですか？"},
    {MsgOf("TOOL-MSG", "MARK-OFF"), "マーク(*) をすべて Off にしても良いですか？"},
    {MsgOf("TOOL-MSG", "ERR-CHG-VOLUME"), "自動が ON の工具は１刃切削量が変更できません。"},
    {MsgOf("TOOL-MSG", "NO-TOOL-SELECT"), "工具が選択されていません"},
    {MsgOf("TOOL-MSG", "USE-DLG-ANGLE"), "計算ダイアログの傾斜角度を使用しますか？"},
    {MsgOf("TOOL-MSG", "EDIT-TOOL"), "工具を編集中です。編集を破棄しますか？"},
    {MsgOf("TOOL-MSG", "EDIT-HOLDER"), "ホルダーを編集中です。編集を破棄しますか？"},
    {MsgOf("TOOL-MSG", "DELETE-NUM"), "%d 番目のデータを消去しますか？"},
    {MsgOf("TOOL-MSG", "NO-HOLDER-FILE"), "ホルダファイルが読み込めません。"},
    {MsgOf("TOOL-MSG", "OVERWRITE-TOOL2"),
     "同じ名称の工具があります。上書きしますか。\n"
     "はい：上書き　いいえ：元のまま　キャンセル：読み込み中断"},
    {MsgOf("TOOL-MSG", "OVERWRITE-HOLDER2"),
     "同じ名称のホルダがあります。上書きしますか。\n"
     "はい：上書き　いいえ：元のまま　キャンセル：読み込み中断"},
    {MsgOf("TOOL-MSG", "OVERWRITE-HSET2"),
     "同じ名称のホルダセットがあります。上書きしますか。\n"
     "はい：上書き　いいえ：元のまま　キャンセル：読み込み中断"},
    {MsgOf("TOOL-MSG", "NO-HOLDER-DATA"),
     "工具に登録されているホルダデータがありません。\n"
     "工具 No %d 工具名 [ %s ] ホルダ名 [ %s ]\n"
     "\n"
     "ホルダ名をクリアしますか？\n"
     "　はい：クリアして次の工具へ\n"
     "　いいえ：そのまま次の工具へ\n"
     "　キャンセル：チェックを終了する"},
    {MsgOf("TOOL-MSG", "CANNOT-READ-TFILE"), "工具ファイルが読み込めません。"},
    {MsgOf("TOOL-MSG", "CANNOT-SAVE-TFILE"), "工具ファイルを変更できません。"},
    {MsgOf("TOOL-MSG", "UPDATE-TFILE"), "工具ファイルを更新しました。"},
    {MsgOf("TOOL-MSG", "NO-NUM-DATA"), "該当データがありません。"},
    {MsgOf("TOOL-MSG", "NO-INSERT-SELECT"), "データを挿入する行が指定されていません。"},

    {MsgOf("CALC-MSG", "NO-CALC-DATA2"),
     "ファイルを読み込んでから最適化計算がされていません。\n"
     "計算ダイアログで計算を開始してください。"},
    {MsgOf("CALC-MSG", "IS-TERMINATE"), "計算を中断しますか？"},
    {MsgOf("CALC-MSG", "ERR-G01-DIVIDE"), "G01 分割長さが小さすぎます。"},
    {MsgOf("CALC-MSG", "REUSE-COND"),
     "新規プロジェクト作成時に、この条件を使用するようにしますか？"},
    {MsgOf("CALC-MSG", "RECALC-VIEWDATA"),
     "サブプロモードです。全 NC の表示データを再計算しますか"},
    {MsgOf("CALC-MSG", "AT-TERMINATE"), "中断処理中です。しばらくお待ちください。"},
    {MsgOf("CALC-MSG", "REDROW-LATER"), "ダイアログを閉じた後、再表示します"},
    {MsgOf("CALC-MSG", "NO-TOOL2"), "工具が登録されていません。 [NO:%d 工具名:%s]"},
    {MsgOf("CALC-MSG", "NO-HOLDER2"), "工具にホルダが登録されていません。 [NO:%d 工具名:%s]"},
    {MsgOf("CALC-MSG", "NO-HOLDER3"), "ホルダが登録されていません。 [NO:%d ホルダ名:%s]"},
    {MsgOf("CALC-MSG", "NO-HOLDERSET2"),
     "ホルダセットが登録されていません。 [NO:%d ホルダセット名:%s]"},
    {MsgOf("CALC-MSG", "NO-SPIN2"), "工具に回転数が登録されていません。 [NO:%d 工具名:%s]"},
    {MsgOf("CALC-MSG", "NO-CALC-SPEED"), "%%指定で送り速度が計算できません。 [NO:%d]"},
    {MsgOf("CALC-MSG", "ERR-TOL"), "工具底・工具径トレランスは -1 以上です。 [NO:%d]"},
    {MsgOf("CALC-MSG", "ERR-CALC-TOOL2"), "計算用工具のタイプが元の工具と違います。 [NO:%d]"},
    {MsgOf("CALC-MSG", "ERR-CALC-TOOL3"), "計算用工具が使用できない工具タイプです。 [NO:%d]"},
    {MsgOf("CALC-MSG", "ERR-CALC-TOOL4"), "計算用工具のサイズが間違っています。 [NO:%d]"},
    {MsgOf("CALC-MSG", "NO-OPT-PROC"), "最適化する工程がありません。"},

    {MsgOf("PARAM-MSG", "NO-MCN-FILE"),
     "加工機ファイルが見つかりません。\n"
     "[ %s ]"},
    {MsgOf("PARAM-MSG", "SAVE-MCN-FILE"),
     "加工機ファイルに保存できません。\n"
     "[ %s ]"},
    {MsgOf("PARAM-MSG", "ATC-APPLY"), "ATC の本数は更新ボタンを押した後に反映されます。"},

    {MsgOf("WORK-MSG", "WORK-OFFSET-MAX"),
     "オフセット値の上限はワークピッチの %.0lf 倍 (%.2lfmm) です"},
    {MsgOf("WORK-MSG", "NO-MAT-NAME"), "材質が空白です。"},
    {MsgOf("WORK-MSG", "RATIO-CHANGE"),
     "材質（係数）を変更しました。\n"
     "[%s]"},
    {MsgOf("WORK-MSG", "ERR-XY-OFFSET"), "XY オフセット値が間違っています。"},
    {MsgOf("WORK-MSG", "CALC-OFFSET"), "オフセットを終了しました。"},
    {MsgOf("WORK-MSG", "NARROW-PITCH"), "ピッチの値が小さすぎます。"},
    {MsgOf("WORK-MSG", "CANNOT-USE-MAT"), "材質名が登録されていません。"},
    {MsgOf("WORK-MSG", "CANNOT-WRITE-WORK"), "ワークファイルに書き込めません。"},

    {MsgOf("REPORT-MSG", "WRITE-REPORT"), "レポート書き込み"},
    {MsgOf("REPORT-MSG", "CANCEL-CALC"), "計算を中断しました。"},
    {MsgOf("REPORT-MSG", "ERROR-CALC"), "計算を終了しました。 (エラーあり)"},
    {MsgOf("REPORT-MSG", "END-CALC"), "計算を終了しました。"},
};

}  // namespace

// The pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed. No row holds a null text, which makes nullptr a clear sign that the id has no row.
// Callers must test for it before building a std::string from the result, since constructing one
// from a null pointer is undefined. An id without a row costs a pass over the whole table.
const char* FindBuiltinMsgText(MsgId id) {
    auto it = std::find_if(std::begin(kBuiltinTexts), std::end(kBuiltinTexts),
                           [id](const BuiltinText& entry) { return entry.id == id; });
    // The end test comes first because the end iterator must not be dereferenced. For
    // FILE-MSG/CANNOT-SAVE the search passes the twelve PROJECT-MSG rows and four FILE-MSG rows,
    // stops at the 17th row and returns its text, whose single %s fits the one path that
    // KvMaterialTable::SaveFile supplies.
    return it == std::end(kBuiltinTexts) ? nullptr : it->text;
}
