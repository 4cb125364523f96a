/*
 * Converts design twips to pixels by dividing by 15 and multiplying by a scale. The scale is the
 * font's line height over 13, never below 1.
 */
#include "ui/dialogs/twips_layout.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr double kDesignFontHeight = 13.0;

}  // namespace

TwipsLayout::TwipsLayout(const QFont& font)
    : scale_(std::max(1.0, QFontMetrics(font).height() / kDesignFontHeight)) {}

int TwipsLayout::Pixels(int twips) const {
    // For example, 300 twips at scale 1 give 20 pixels, and with a 26-pixel-high font (scale 2)
    // they give 40.
    return static_cast<int>(std::lround(twips / kTwipsPerPixel * scale_));
}

QRect TwipsLayout::Rect(int left, int top, int width, int height) const {
    return {Pixels(left), Pixels(top), Pixels(width), Pixels(height)};
}

QSize TwipsLayout::Size(int width, int height) const {
    return {Pixels(width), Pixels(height)};
}

}  // namespace kv
