/*
 * An empty drawCornerResizer override, so the resizing corner paints nothing.
 */
#include "Defaults.h"

Defaults::~Defaults() = default;

void Defaults::drawCornerResizer (juce::Graphics&, int, int, bool, bool) {}
