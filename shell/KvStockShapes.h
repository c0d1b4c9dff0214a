#pragma once

// The IGES shape set that comes beside an instruction sheet, made into the project's work maps:
// product surfaces ("SURF*.igs"), stock models ("STOCK*.igs") and one interference surface (a
// SURF file whose name carries "_K"). Each model goes through the converter and the model panel;
// the results, grown by the offsets their names carry, are united into "WorkSurf.zmp",
// "WorkStock.zmp", "WorkStockR.zmp" (stock models no process names) and "WorkAll.zmp", which
// becomes the work; the processes' switches are set for this way of working.
//
// All maps share the pitch of the first result, the interference surface too, since maps of
// different pitch cannot be united. A surface whose offset gives no map (a negative one) or a map
// that cannot be united is reported, never dropped silently.

#include <functional>
#include <string>
#include <vector>

class KvMaterialConvTable;
class KvMaterialTable;
class KvProject;
class KvZMapSTLDlg;
class KvZmap2;

struct KvStockShapesEnv {
    KvZMapSTLDlg* panel = nullptr;
    KvProject* project = nullptr;
    const KvMaterialTable* materials = nullptr;
    const KvMaterialConvTable* conversion = nullptr;
    // The open-file dispatch: shows a saved map as the work.
    std::function<void(const std::string& path)> openFile;
    // A failure worth the user's notice (a box, or the error report in batch).
    std::function<void(const std::string& text)> report;
    // The main object's work map: when nothing was converted it is cut as the main material.
    KvZmap2* workMap = nullptr;
};

// folder: drive and folder of the shape files, with its separator; material: the sheet's main
// material or empty; processNames: the shape names the processes use. 1 when a shape was
// converted, or when nothing was to be converted and a SURF file exists; else 0 (also after a
// cancel).
int ConvertStockShapes(const KvStockShapesEnv& env, const std::string& folder,
                       const std::string& material, const std::vector<std::string>& processNames);
