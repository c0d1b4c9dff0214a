#pragma once

// The load graph panel ("最適化グラフ"): the loads of one process before and after the
// optimisation along its path, drawn from the process's load report. A click on a curve names
// the NC line behind it; releasing the load slider opens the recalculation dialog.

#include <string>
#include <vector>

#include "foundation/KvDialogBase.h"
#include "shell/panels/KvGraphCalc.h"
#include "shell/panels/KvLoadGraph.h"
#include "tooling/KvToolRecord.h"

class KvToolLibrary;

// What the panel reaches outside itself; the shell implements it, tests hand in fakes.
class KvGraphDlgServices {
public:
    virtual ~KvGraphDlgServices() = default;
    // The loaded program of a project slot (0..599, optimised programs from 300), else null.
    virtual KvNCData* Program(int slot) = 0;
    // The load report of the program.
    virtual std::string CsvName(KvNCData& nc) = 0;
    // Cutting plus rapid time of the program, minutes.
    virtual double MachiningMinutes(KvNCData& nc) = 0;
    virtual KvToolLibrary& Tools() = 0;
    virtual KvGraphCalcServices& CalcServices() = 0;
    // Marks the move of the line (0-based) of the process (0-based) in the 3-D view and the
    // status bar; returns the panel's info text for the line.
    virtual std::string ShowPickedLine(int process, int line) = 0;
    virtual void ActivatePrevious() = 0;
    // Keeps the smoothing length as the settings' GRAPH-SMOOTH (saved with the settings).
    virtual void StoreSmoothing(double mm) = 0;
};

class KvGraphDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 197;
    static constexpr int kProcesses = 300;
    // The image numbers under which the picture and the legend's line samples are handed to the
    // GUI host.
    static constexpr int kPictureImage = 19701;
    static constexpr int kOriginalSwatch = 19702;
    static constexpr int kOptimisedSwatch = 19703;
    enum ControlId {
        kProcessList = 1769,
        kSmoothing = 1770,
        kLoadSlider = 1737,
        kPicture = 1601,
        kScroll = 1847,
        kShowOriginal = 1882,
        kOriginalTime = 1605,
        kOriginalMax = 1699,
        kScale1 = 1848,
        kScale10 = 1849,
        kShowOptimised = 1772,
        kOptimisedTime = 1606,
        kOptimisedMax = 1700,
        kInfo = 1602,
        kRedraw = 1771,
        // The legend's line samples, and the scales beside the picture.
        kOriginalLegend = 2307,
        kOptimisedLegend = 2308,
        kLoadTop = 2301,
        kLoadMiddle = 2302,
        kLoadBottom = 2303,
        kDistanceStart = 2304,
        kDistanceMiddle = 2305,
        kDistanceEnd = 2306,
    };

    KvGraphDlg(KvGraphDlgServices& services, double smoothing, vq::ColorRef background,
               vq::Window* parent = nullptr);

    void ClearGraph();
    int ActivatePanel() override;
    void FillProcessList();
    // Draws the process of the 0-based index; 1 when drawn or the index is negative.
    int DrawGraph(int index);
    // A left button press at (px, py) of the picture frame's pixels (the image lies one pixel
    // inside the frame).
    void OnClick(int px, int py);

    const KvLoadGraph& Graph() const { return graph_; }
    int Process() const { return process_; }
    const KvToolRecord& Tool() const { return tool_; }
    // The picture as the frame shows it (image, border and marker), (W + 2) x (H + 2).
    std::vector<vq::ColorRef> Frame();
    // The rectangle of the picture frame in the panel's client area at the screen's DPI.
    vq::Rect FrameRect() const;
    // Hands the picture to the GUI host, which shows it in the frame.
    void Paint();

protected:
    void OnInitDialog() override;
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void OnSelectProcess();
    void OnLoadSlider();
    void OnScroll();
    void OnScale();
    void ShowLine(int column);
    // The scales' texts for the process on show (empty without one) and the view on show.
    void ShowScales();

    KvGraphDlgServices& services_;
    KvLoadGraph graph_;
    KvLoadGraph::Marker marker_;
    KvToolRecord tool_;
    vq::ColorRef background_;
    double smoothing_;
    int process_ = 0;
    int scale_ = 0;
    int offset_ = 0;
    int showOriginal_ = 1;
    int showOptimised_ = 1;
    // As shown: the times to a tenth of a minute, the loads to the decimals of the scale.
    std::string originalTime_;
    std::string optimisedTime_;
    std::string originalMax_;
    std::string optimisedMax_;
    std::string info_;
};
