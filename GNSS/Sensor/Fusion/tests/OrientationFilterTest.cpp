// The MARG filter step by step against a trace computed by a separate implementation
// (reference_traces.py): every state variable after every step, to rounding.
#include "Sensor/Fusion/OrientationFilter.h"

#include <gtest/gtest.h>

namespace motionfit {
namespace {

struct Input {
    double gyro[3];
    double accel[3];
    double mag[3];
    double dt;
};

// After each step: filter w x y z, output w x y z, bias x y z, bx, bz.
using State = double[13];

// Readings that disagree with the attitude, so that every term of the correction works; a field
// shorter than 1, whose length the earth field takes on; a step of zero time; one of a whole second.
const Input kInputs[] = {
    {{0.3, -0.2, 0.5}, {0.1, 0.2, -0.98}, {0.3, 0.1, -0.45}, 0.25},
    {{0.5, 0.1, -0.3}, {-0.2, 0.3, -0.9}, {0.5, -0.2, -0.3}, 0.5},
    {{0.0, 0.4, 0.1}, {0.05, -0.1, -1.05}, {0.2, 0.4, -0.5}, 1.0},
    {{1.0, 1.0, 1.0}, {0.3, 0.3, -0.9}, {0.1, 0.5, -0.4}, 0.0},
    {{-0.4, 0.2, 0.2}, {0.0, 0.4, -0.95}, {0.45, 0.05, -0.35}, 0.01},
    {{0.2, -0.5, 0.1}, {-0.3, -0.1, -0.9}, {0.3, 0.3, -0.6}, 0.75},
    {{0.1, 0.1, -0.6}, {0.2, -0.3, -1.1}, {-0.2, 0.4, -0.4}, 0.3},
    {{-0.3, 0.0, 0.4}, {-0.1, 0.2, -0.97}, {0.35, -0.15, -0.5}, 0.6},
};

const State kExpected[] = {
    {0.75726438100274074, 0.21455347181717746, -0.42505696783875596, 0.44703919189200209, 0.70651608296778834,
     0.11158005576298612, -0.4930567666810638, 0.49525744870097316, 0.010188427431585691, -0.019732992988902843,
     0.0052119693974477244, 0.54999942378173905, -0.00079614053718710109},
    {0.77031733712104999, 0.34446756953341834, -0.33722122312435493, 0.41741483004918306, 0.71575730612961175,
     0.1354100820628632, -0.47938947659462694, 0.48942958444309381, 0.01022153554166934, -0.019177129536703648,
     0.0058351762398546562, 0.58540204710414467, 0.1931435819443062},
    {0.8026747833360518, 0.26223567032712009, -0.2457776056690002, 0.47596114752794849, 0.72701836030159306,
     0.14861786122826265, -0.45764562397159375, 0.48981375845107744, 0.01050048945433172, -0.017322016756693374,
     0.0063177176100379234, 0.64965416539377518, -0.16718093607381607},
    {0.80267478333605191, 0.26223567032712014, -0.24577760566900023, 0.47596114752794855, 0.73669921359042634,
     0.16044029836710103, -0.43771559126779053, 0.48983491149183267, 0.01050048945433172, -0.017322016756693374,
     0.0063177176100379234, 0.63305076220828227, -0.13873259338566798},
    {0.803156758976867, 0.26020139134640013, -0.24629039043078244, 0.47599947482389621, 0.74506370836092528,
     0.17081043943840699, -0.41954088344926965, 0.48958075061927303, 0.010499002923946558, -0.017311974006252048,
     0.0063310356379862494, 0.57097772421581561, 0.038528410936968099},
    {0.7072104993740651, 0.3947617266958211, -0.39604042790087396, 0.43262971254793842, 0.74313275374780874,
     0.19368888711401613, -0.41823447364251715, 0.48509612487907922, 0.011013035057183504, -0.016446628437744821,
     0.0067945450713010943, 0.72649929844376326, 0.11044803918911142},
    {0.73801541718538444, 0.43347894477237325, -0.36049757548212158, 0.37077047685492004, 0.74510398497847796,
     0.21839566885226111, -0.41383985284790509, 0.47524726152876451, 0.0111940962149676, -0.01591642093320636,
     0.0066733004842586003, 0.5761695012464032, -0.16741775841729303},
    {0.72368653508187486, 0.33912208301137836, -0.45746021012942428, 0.38987711897924593, 0.74377346738833683,
     0.23071995456171493, -0.41865851586111086, 0.46721983998236083, 0.01115141507903742, -0.014975336867951012,
     0.0072543249732076771, 0.61522489894941146, 0.12844580068140204},
};

TEST(OrientationFilter, FollowsTheReferenceTrace) {
    // The gains keep their defaults; everything else starts away from them so that it shows.
    OrientationFilterState state;
    state.filter.Set(0.8, 0.2, -0.4, 0.4);
    state.output.Set(0.7, 0.1, -0.5, 0.5);
    state.bias[0] = 0.01;
    state.bias[1] = -0.02;
    state.bias[2] = 0.005;
    state.bx = 0.6;
    state.bz = -0.35;

    // Rounding differs between the two implementations in the last bits only; the smallest change
    // of the algorithm that matters, the gain taken in double rather than single precision, moves
    // the trace by 5e-9.
    constexpr double kTolerance = 1e-14;
    for (std::size_t step = 0; step < std::size(kInputs); ++step) {
        const Input& in = kInputs[step];
        state.UpdateMarg(in.gyro[0], in.gyro[1], in.gyro[2], in.accel[0], in.accel[1], in.accel[2], in.mag[0],
                         in.mag[1], in.mag[2], in.dt);
        const State got = {state.filter.w, state.filter.x, state.filter.y, state.filter.z, state.output.w,
                           state.output.x, state.output.y, state.output.z, state.bias[0], state.bias[1],
                           state.bias[2], state.bx, state.bz};
        for (int k = 0; k < 13; ++k) EXPECT_NEAR(got[k], kExpected[step][k], kTolerance) << step << ", " << k;
    }
}

} // namespace
} // namespace motionfit
