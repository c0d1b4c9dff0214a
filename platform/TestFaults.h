#pragma once

// Failures that a test of the real program asks for, so that it can see the program meet a
// failure that a real run meets only when memory or threads run short, at a moment nobody can
// choose. VARNQUIL_TEST_FAULT=<place>:<n> makes the n-th request at that place fail (counted
// from 1 over the whole run, on every thread), as the system would fail it; the program then
// says so on standard error ("Varnquil test fault: pieces:3"), so that a test knows whether the
// run made that many requests at all.
//
// Only a build with the tests reads the variable: in any other build nothing fails here.

namespace vq {

enum class TestFault {
    kTriangles,  // "triangles": a block of a triangle table (the memory comes back null)
    kPieces,     // "pieces": a chunk of a program's piece arena (std::bad_alloc)
    kWorkers,    // "workers": a worker thread of the calculation (std::bad_alloc as it starts)
    kGrids,      // "grids": the cells of a Z-map's grid (its arrays cannot be had)
};

// Whether this request at the place is the one to fail.
bool FailsForTest(TestFault place);

}  // namespace vq
