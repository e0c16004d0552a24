#pragma once
// WGS-84 geodetic coordinates of an earth-centred, earth-fixed position.

struct GeodeticPosition {
    double latitude;  // radians
    double longitude; // radians, 0 to 2 pi
    double height;    // metres above the ellipsoid
};

// Iterates latitude and height until they settle (1e-12 rad, 1e-5 m). Points on the polar axis
// get the pole and their height above it; non-finite input stops after a bounded number of rounds.
GeodeticPosition EcefToGeodetic(double x, double y, double z);
