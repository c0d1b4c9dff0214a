/*
 * Shows one process's load report as a picture with scales, maxima and machining times, and lets
 * the user pick NC lines on it or propose a new load. Choosing a list entry sets process_
 * (1-based, 0 for none), and DrawGraph then loads the report into graph_ and takes the process's
 * tool into tool_. Scale, scrolling and marker are only view state: changing them composes the
 * picture anew from the loaded graph without reading the report again. Most methods first check
 * that the window exists, so the panel can be filled or cleared before it is created.
 */
#include "shell/panels/KvGraphDlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/KvBase.h"
#include "foundation/KvMsgText.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "platform/NumberText.h"
#include "platform/PictureImages.h"
#include "shell/panels/KvGraphCalcDlg.h"

namespace {

using vq::ControlKind;
using GD = KvGraphDlg;

// The picture frame in dialog units; the image sits one pixel inside it.
constexpr vq::Rect kFrame{36, 36, 300, 120};

// The legend's line samples: pictures of the curves' colours, as wide as their controls.
constexpr int kSwatchWidth = 21;
// Swatch sizes its pixels by these two constants, and OnInitDialog passes the same two to the
// host, so image and declared size stay in step.
constexpr int kSwatchHeight = 4;

// The picture's rectangle is kFrame itself, so FrameRect and the size of the graph follow when the
// frame is moved or resized here. The scale texts beside it have their own coordinates and must be
// moved by hand.
const vq::DialogTemplate kGraphDlgTemplate{
    GD::kTemplateId,
    "最適化グラフ",
    396,
    272,
    {
        {2232, ControlKind::Static, "表示 NC", {7, 9, 40, 10}},
        {GD::kProcessList, ControlKind::DropList, "", {50, 7, 190, 100}},
        {2233, ControlKind::Static, "スムージング (mm)", {244, 9, 74, 10}},
        {GD::kSmoothing, ControlKind::Edit, "", {318, 7, 35, 13}},
        {GD::kLoadSlider, ControlKind::Slider, "", {7, 34, 20, 124}, vq::Vertical},
        {GD::kPicture, ControlKind::Picture, "", kFrame},
        {2235, ControlKind::Static, "負荷", {7, 24, 25, 10}},
        // The legend over the picture, in the curves' colours, clear of the load scale at its
        // right.
        {GD::kOriginalLegend,
         ControlKind::Picture,
         "",
         {120, 28, 14, 3},
         vq::Disabled,
         GD::kOriginalSwatch},
        {vq::kStaticId, ControlKind::Static, "最適化前 (元 NC)", {137, 24, 80, 10}},
        {GD::kOptimisedLegend,
         ControlKind::Picture,
         "",
         {222, 28, 14, 3},
         vq::Disabled,
         GD::kOptimisedSwatch},
        {vq::kStaticId, ControlKind::Static, "最適化後 (最適化NC)", {239, 24, 96, 10}},
        // The scales: the load at the top, middle and bottom of the picture, the path length at
        // its left end, middle and right end.
        {GD::kLoadTop, ControlKind::Static, "", {339, 31, 54, 10}},
        {GD::kLoadMiddle, ControlKind::Static, "", {339, 91, 54, 10}},
        {GD::kLoadBottom, ControlKind::Static, "", {339, 151, 54, 10}},
        {GD::kDistanceStart, ControlKind::Static, "", {36, 158, 60, 10}},
        {GD::kDistanceMiddle, ControlKind::Static, "", {172, 158, 60, 10}},
        {GD::kDistanceEnd, ControlKind::Static, "", {300, 158, 60, 10}},
        {2234, ControlKind::Static, "距離", {362, 158, 30, 10}},
        {GD::kScroll, ControlKind::Slider, "", {36, 170, 280, 14}},
        {GD::kShowOriginal, ControlKind::CheckBox, "元 NC", {7, 192, 60, 12}},
        {GD::kOriginalTime, ControlKind::Edit, "", {70, 191, 45, 13}, vq::ReadOnly},
        {2269, ControlKind::Static, "分", {118, 193, 10, 10}},
        {2213, ControlKind::Static, "最大値", {135, 193, 30, 10}},
        {GD::kOriginalMax, ControlKind::Edit, "", {168, 191, 50, 13}, vq::ReadOnly},
        {GD::kScale1, ControlKind::RadioButton, "x1", {240, 192, 30, 12}, vq::Group},
        {GD::kScale10, ControlKind::RadioButton, "x10", {275, 192, 30, 12}},
        {GD::kShowOptimised, ControlKind::CheckBox, "最適化NC", {7, 208, 60, 12}},
        {GD::kOptimisedTime, ControlKind::Edit, "", {70, 207, 45, 13}, vq::ReadOnly},
        {2270, ControlKind::Static, "分", {118, 209, 10, 10}},
        {GD::kOptimisedMax, ControlKind::Edit, "", {168, 207, 50, 13}, vq::ReadOnly},
        {2196, ControlKind::Static, "NC 情報", {7, 228, 40, 10}},
        {GD::kInfo, ControlKind::Edit, "", {50, 226, 339, 13}, vq::ReadOnly},
        {GD::kRedraw, ControlKind::PushButton, "再表示", {216, 250, 55, 14}},
        {vq::IdCancel, ControlKind::PushButton, "閉じる", {334, 250, 55, 14}},
        {vq::IdOk,
         ControlKind::PushButton,
         "表示",
         {276, 250, 50, 14},
         vq::Hidden | vq::DefaultButton},
    }};

// Machining times in minutes, to a tenth.
std::string GraphDlgMinutes(double minutes) {
    // Rounds half up before formatting: 12.37 becomes 123.7, plus 0.5 is 124.2, floored 124, shown
    // as 12.4.
    return vq::FormatFixed(std::floor(10 * minutes + 0.5) * 0.1, 1);
}

// A path length, mm, to a tenth.
std::string Millimetres(double mm) {
    return vq::FormatFixed(mm, 1) + " mm";
}

// A picture of one colour.
std::vector<std::uint32_t> Swatch(vq::ColorRef color) {
    // The colour fills the low 24 bits and the constant sets the top byte to full alpha, so the
    // sample is opaque.
    return std::vector<std::uint32_t>(kSwatchWidth * kSwatchHeight, 0xFF000000u | color);
}

std::string InitText() {
    return MsgText(MsgOf("GRAPH-DLG", "INIT-MSG"), "クリックした箇所の NC プログラムを表示します");
}

std::string ProcessNumberError() {
    return MsgText(MsgOf("PROJECT-MSG", "ERR-PROCNO"), "工程番号が間違っています。");
}

// The process number a list item starts with ("[3] ...").
bool ReadListNumber(std::string_view item, int& number) {
    // Only the bracket and the number are checked; the rest of the item is ignored. "[12] A.NC (
    // T5 )" gives 12, the 1-based process number that FillProcessList wrote.
    vq::NumberScanner scan(item);
    return scan.Literal('[') && scan.Int(number);
}

}  // namespace

// Members are initialised in the order of their declaration: graph_ comes before originalMax_,
// which asks it for the decimals, and originalMax_ before optimisedMax_, which copies it.
// Reordering them in the class would read members not yet built.
KvGraphDlg::KvGraphDlg(KvGraphDlgServices& services, double smoothing, vq::ColorRef background,
                       vq::Window* parent)
    : KvDialogBase(kGraphDlgTemplate, parent),
      services_(services),
      background_(background),
      smoothing_(smoothing),
      originalTime_(GraphDlgMinutes(0)),
      optimisedTime_(GraphDlgMinutes(0)),
      originalMax_(vq::FormatFixed(0, graph_.LoadDecimals())),
      optimisedMax_(originalMax_) {
    On(vq::Notify::SelChange, kProcessList, [this] { OnSelectProcess(); });
    On(vq::Notify::Click, vq::IdOk, [this] {
        ReadControls();
        // process_ comes from the list, not from the data exchange, so it is still 0 until a
        // process is chosen. DrawGraph takes the 0-based index: process 3 is drawn as index 2.
        if (process_ >= 1 && process_ <= kProcesses) {
            DrawGraph(process_ - 1);
        } else {
            vq::ShowMessage(ProcessNumberError());
        }
    });
    On(vq::Notify::Click, kRedraw, [this] {
        if (process_ < 1) return;
        // The marker belongs to the picture drawn before; a new smoothing length can move the
        // curve away from it.
        marker_ = {};
        DrawGraph(process_ - 1);
    });
    // Closing hands over to the previous panel and does not end this window, so its graph and
    // settings stay.
    On(vq::Notify::Click, vq::IdCancel, [this] { services_.ActivatePrevious(); });
    On(vq::Notify::Click, kScale1, [this] { OnScale(); });
    On(vq::Notify::Click, kScale10, [this] { OnScale(); });
    On(vq::Notify::SliderRelease, kScroll, [this] { OnScroll(); });
    On(vq::Notify::SliderRelease, kLoadSlider, [this] { OnLoadSlider(); });
    On(vq::Notify::Click, kPicture, [this](const vq::Notification& n) { OnClick(n.x, n.y); });
}

// Dialog units already follow the screen's DPI: the frame is where the host draws it.
vq::Rect KvGraphDlg::FrameRect() const {
    return vq::DialogUnitsToPixels(kFrame);
}

// Composes the picture from the current view state and hands it over. The host keeps what it was
// given, so a change to scale_, offset_, marker_ or the graph stays invisible until this runs.
void KvGraphDlg::Paint() {
    const std::vector<vq::ColorRef> frame = Frame();
    std::vector<std::uint32_t> rgba(frame.size());
    // COLORREF keeps red in its low byte as the texture's words do; only the alpha is added.
    std::transform(frame.begin(), frame.end(), rgba.begin(),
                   [](vq::ColorRef c) { return 0xFF000000u | (c & 0xFFFFFFu); });
    // The two extra pixels each way are the border, one on each side. They must agree with the
    // size of Frame(), which rgba was built from.
    vq::SetPictureImage(kPictureImage, graph_.Width() + 2, graph_.Height() + 2, rgba);
}

void KvGraphDlg::OnInitDialog() {
    RelabelFromCatalog({{vq::kDialogCaption, "GRAPH-DLG", "TITLE"},
                        {2232, "GRAPH-DLG", "NC-NAME"},
                        {2233, "GRAPH-DLG", "SMOOTHING"},
                        {2235, "GRAPH-DLG", "LOAD"},
                        {2234, "GRAPH-DLG", "DISTANCE"},
                        {kShowOriginal, "GRAPH-DLG", "ORIG-NC"},
                        {2269, "GRAPH-DLG", "MINUTE"},
                        {2270, "GRAPH-DLG", "MINUTE"},
                        {2213, "GRAPH-DLG", "MAX-VAL"},
                        {kShowOptimised, "GRAPH-DLG", "OPT-NC"},
                        {2196, "GRAPH-DLG", "NC-INFO"},
                        {kRedraw, "GRAPH-DLG", "REDRAW"},
                        {vq::IdOk, "GRAPH-DLG", "DRAW"},
                        {vq::IdCancel, "COMMON", "CLOSE"}});
    Item(kLoadSlider).SetRange(0, 100);
    Item(kScroll).SetRange(0, 100);
    // The picture is sized once from its frame, less the border.
    const vq::Rect frame = FrameRect();
    // A frame of 602 x 242 pixels leaves an image of 600 x 240; Paint adds the border back. The
    // size has to be set before the image is cleared and painted below.
    graph_.SetSize(frame.width - 2, frame.height - 2);
    graph_.Clear(background_);
    vq::SetPictureImage(kOriginalSwatch, kSwatchWidth, kSwatchHeight,
                        Swatch(KvLoadGraph::kOriginalColor));
    vq::SetPictureImage(kOptimisedSwatch, kSwatchWidth, kSwatchHeight,
                        Swatch(KvLoadGraph::kOptimisedColor));
    Item(kPicture).SetImage(kPictureImage);
    Paint();
    info_ = InitText();
    KvDialogBase::OnInitDialog();
}

// The process list, both sliders and the scale texts are missing here on purpose of their
// handling: the methods that need them read or set those controls directly. The radio pair is
// bound by its first button, so scale_ is 0 for x1 and 1 for x10.
void KvGraphDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kSmoothing, smoothing_);
    dx.Check(kShowOriginal, showOriginal_);
    dx.Check(kShowOptimised, showOptimised_);
    dx.Radio(kScale1, scale_);
    dx.Text(kOriginalTime, originalTime_);
    dx.Text(kOptimisedTime, optimisedTime_);
    dx.Text(kOriginalMax, originalMax_);
    dx.Text(kOptimisedMax, optimisedMax_);
    dx.Text(kInfo, info_);
}

// Puts the panel back to having no process. The members are reset even without a window; only the
// part after the IsCreated test touches controls.
void KvGraphDlg::ClearGraph() {
    FillProcessList();
    marker_ = {};
    graph_.Clear(background_);
    scale_ = 0;
    process_ = 0;
    originalTime_ = optimisedTime_ = GraphDlgMinutes(0);
    originalMax_ = optimisedMax_ = vq::FormatFixed(0, graph_.LoadDecimals());
    info_ = InitText();
    if (!IsCreated()) return;
    // The host keeps the last picture it was given: the emptied one replaces it.
    Paint();
    ShowScales();
    Item(kProcessList).SetSelection(-1);
    WriteControls();
}

// Programs may have been loaded or removed while another panel was in front, so the list is built
// again on each activation.
int KvGraphDlg::ActivatePanel() {
    FillProcessList();
    return 1;
}

void KvGraphDlg::FillProcessList() {
    if (!IsCreated()) return;
    vq::Control& list = Item(kProcessList);
    const int selected = list.Selection();
    list.ClearItems();
    // Empty slots are skipped, so a row is not a slot: with only slots 0 and 4 loaded, rows 0 and
    // 1 read "[1]" and "[5]". That is why OnSelectProcess takes the number from the text. Slots
    // from 300 up hold optimised programs and are not listed.
    for (int slot = 0; slot < kProcesses; ++slot) {
        KvNCData* nc = services_.Program(slot);
        if (!nc) continue;
        list.AddItem("[" + std::to_string(slot + 1) + "] " + GetFileNameExt(nc->FilePath()) +
                     " ( " + nc->toolName + " )");
    }
    if (selected >= 0 && selected < static_cast<int>(list.Items().size())) {
        list.SetSelection(selected);
    }
}

// Returns 0 when the controls cannot be read, both curves are switched off, the slot is empty or
// the report cannot be drawn; the texts and the tool record are then left as they were.
int KvGraphDlg::DrawGraph(int index) {
    if (IsCreated() && !UpdateData(true)) return 0;
    // Done before the tests below, so the length is kept even when nothing gets drawn. A negative
    // index goes no further than this and counts as success.
    services_.StoreSmoothing(smoothing_);
    if (!showOriginal_ && !showOptimised_) return 0;
    if (index < 0) return 1;
    KvNCData* nc = index < kProcesses ? services_.Program(index) : nullptr;
    if (!nc) return 0;
    KvLoadGraph::Options options;
    options.showOriginal = showOriginal_ != 0;
    options.showOptimised = showOptimised_ != 0;
    options.smoothing = smoothing_;
    options.background = background_;
    if (!KvDrawLoadReport(graph_, services_.CsvName(*nc), options)) return 0;
    // The decimals are asked for after the report is drawn, so that the maxima match the scale now
    // on show.
    originalMax_ = vq::FormatFixed(graph_.LargestOriginal(), graph_.LoadDecimals());
    optimisedMax_ = vq::FormatFixed(graph_.LargestOptimised(), graph_.LoadDecimals());
    originalTime_ = GraphDlgMinutes(services_.MachiningMinutes(*nc));
    // The optimised program sits 300 slots above its original: index 2 looks in slot 302. It is
    // null when no such program is loaded.
    if (KvNCData* opt = services_.Program(kProcesses + index)) {
        optimisedTime_ = GraphDlgMinutes(services_.MachiningMinutes(*opt));
    }
    // OnLoadSlider later hands this record to the recalculation, so it has to belong to the
    // process just drawn.
    TakeGraphTool(services_.Tools(), nc->toolName, tool_);
    if (IsCreated()) {
        Paint();
        ShowScales();
        // The slider starts at the program's own target volume, converted to a position on this
        // graph's scale.
        Item(kLoadSlider).SetPos(graph_.SliderPosition(nc->targetVolume));
        WriteControls();
    }
    return 1;
}

void KvGraphDlg::OnSelectProcess() {
    const vq::Control& list = Item(kProcessList);
    const int selected = list.Selection();
    int number = 0;
    // The order of the tests matters: a selection of -1 must be caught before it indexes the
    // items, and the number is only meaningful once it has been read.
    if (selected < 0 || !ReadListNumber(list.Items()[selected], number) || number < 1 ||
        number > kProcesses) {
        vq::ShowMessage(ProcessNumberError());
        return;
    }
    // Set before drawing and kept when drawing fails, so the redraw button can try the same
    // process again.
    process_ = number;
    marker_ = {};
    DrawGraph(process_ - 1);
}

// Reading the controls brings the pressed radio button into scale_. The marker holds a position in
// the old view and would point at another place in the new one.
void KvGraphDlg::OnScale() {
    ReadControls();
    marker_ = {};
    Paint();
    ShowScales();
}

void KvGraphDlg::OnScroll() {
    // Turns the slider's 0 to 100 into the view's offset in the graph, which Compose, Pick,
    // DistanceAt and LineOfColumn then all share.
    offset_ = graph_.WideOffset(Item(kScroll).Pos());
    marker_ = {};
    Paint();
    ShowScales();
}

// Has to follow each change of graph, scale or offset, because the distances depend on the view.
void KvGraphDlg::ShowScales() {
    // Empty while no report is on show.
    const bool shown = graph_.TotalDistance() > 0;
    auto load = [&](double value) {
        return shown ? vq::FormatFixed(value, graph_.LoadDecimals()) : std::string();
    };
    auto distance = [&](int column) {
        return shown ? Millimetres(graph_.DistanceAt(scale_, offset_, column)) : std::string();
    };
    const double top = graph_.ScaleMaximum();
    Item(kLoadTop).SetText(load(top));
    // The load scale runs evenly from zero, so the middle is half the top: a maximum of 0.8 gives
    // 0.8, 0.4 and 0.
    Item(kLoadMiddle).SetText(load(top / 2));
    Item(kLoadBottom).SetText(load(0));
    Item(kDistanceStart).SetText(distance(0));
    Item(kDistanceMiddle).SetText(distance(graph_.Width() / 2));
    Item(kDistanceEnd).SetText(distance(graph_.Width()));
}

void KvGraphDlg::OnLoadSlider() {
    // Without a load scale a slider position has no volume to stand for, and without a process
    // there is no tool to change.
    if (graph_.ScaleMaximum() < 1e-10 || process_ < 1) return;
    KvNCData* nc = services_.Program(process_ - 1);
    if (!nc) return;
    // Takes in what was typed in the panel, since WriteControls at the end would otherwise put the
    // old members over it.
    ReadControls();
    const double volume = graph_.VolumeAtSlider(Item(kLoadSlider).Pos());
    KvGraphCalcDlg calc(services_.CalcServices(), this);
    // The dialog gets the address of tool_, not a copy, so the record must outlive it; both live
    // until this method is done.
    calc.Setup(&tool_, volume, nc, process_ - 1);
    {
        // The inner block ends the modal scope before the panel is updated and redrawn.
        ModalChildScope modal(*this);
        calc.DoModal();
    }
    // Goes by the program's target volume, not by where the slider was released, so cancelling
    // leaves no proposed level standing.
    Item(kLoadSlider).SetPos(graph_.SliderPosition(nc->targetVolume));
    // Only a new optimisation calls for loading the report again; after a mere tool change the
    // curves on show are kept.
    if (calc.Result() == KvGraphCalc::kRecalculated) {
        marker_ = {};
        DrawGraph(process_ - 1);
    }
    WriteControls();
}

// A press that does not map to an image point, as told by KvGraphImagePoint, is ignored and leaves
// the marker alone.
void KvGraphDlg::OnClick(int px, int py) {
    int x = 0;
    int y = 0;
    if (!KvGraphImagePoint(px, py, 0, 0, graph_.Width(), graph_.Height(), x, y)) return;
    const bool picked = graph_.Pick(scale_, offset_, x, y, background_, marker_);
    // A press beside the curves clears the marker, which the picture then loses too.
    Paint();
    // Without a hit the info text keeps the line picked last.
    if (picked) ShowLine(marker_.x);
}

// The column counts in the view, so scale and offset are needed to find its line. Lines are
// 0-based: with 500 blocks 499 is the last one accepted, and -1 or 500 empties the info text.
void KvGraphDlg::ShowLine(int column) {
    if (process_ < 1) return;
    KvNCData* nc = services_.Program(process_ - 1);
    if (!nc) return;
    const int line = graph_.LineOfColumn(scale_, offset_, column);
    if (line < 0 || line >= nc->blockCount) {
        info_.clear();
    } else {
        info_ = services_.ShowPickedLine(process_ - 1, line);
    }
    if (IsCreated()) WriteControls();
}

std::vector<vq::ColorRef> KvGraphDlg::Frame() {
    return graph_.Compose(scale_, offset_, marker_, background_);
}
