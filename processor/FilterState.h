#pragma once

// Integrator states of one channel's state-variable filter.
struct FilterState
{
    double s1 = 0.0;
    double s2 = 0.0;
};
