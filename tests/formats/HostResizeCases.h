#pragma once

// Sizes a host asks an editor's window to take, in physical pixels at a scale
// of 1, for the tests of both modules' views.
struct HostResizeCase
{
    int width, height;
};

inline constexpr HostResizeCase hostResizeCases[] {
    { 200, 300 }, { 100, 1000 }, { 1000, 100 },                                                  // too narrow or short
    { 3000, 4000 }, { 961, 1441 }, { 100000, 100000 },                                           // too large
    { 400, 700 }, { 333, 600 }, { 333, 500 }, { 500, 100 }, { 334, 502 }, { 701, 1000 }, { 1000, 701 }, // off the aspect ratio
    { 320, 480 }, { 400, 600 }, { 333, 499 }, { 336, 503 }, { 960, 1440 },                      // sizes the editor keeps
};
