/*
 * Turns each drawing call into one string appended to a shared list, so a test can check both what
 * was painted and in which order.
 */
#pragma once

// A drawing surface that writes every call as one line of text, for checking what owner-drawn
// controls and self-painting windows draw.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/DrawSurface.h"

namespace vqtest {

class RecordingSurface : public vq::DrawSurface {
public:
    std::vector<std::string> calls;

    void FillRect(const vq::Rect& r, vq::ColorRef color) override {
        calls.push_back("fill " + Hex(color) + " " + Text(r));
    }
    void DrawText(const vq::Rect& r, std::string_view text, vq::ColorRef color,
                  unsigned format) override {
        // The text goes in unescaped between rectangle and format number: colour 0xFF, text "OK"
        // and format 5 give "text 0000FF 1,2,30,10 OK 5".
        calls.push_back("text " + Hex(color) + " " + Text(r) + " " + std::string(text) + " " +
                        std::to_string(format));
    }
    void DrawEdge(const vq::Rect& r, vq::EdgeStyle style) override {
        // Every style other than Raised is logged as sunken.
        calls.push_back(std::string(style == vq::EdgeStyle::Raised ? "raised " : "sunken ") +
                        Text(r));
    }
    void DrawFocusRect(const vq::Rect& r) override { calls.push_back("focus " + Text(r)); }
    void SelectFont(std::string_view face, int points) override {
        calls.push_back("font " + std::string(face) + " " + std::to_string(points));
    }

    static std::string Hex(vq::ColorRef color) {
        // Pads to at least six digits; the buffer also holds the eight digits of a 32-bit value.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%06X", color);
        return buffer;
    }
    static std::string Text(const vq::Rect& r) {
        // The last two numbers are width and height, not the right and bottom edges.
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
               "," + std::to_string(r.height);
    }
};

}  // namespace vqtest
