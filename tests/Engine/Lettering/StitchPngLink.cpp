// The stitch PNG helper of the generation tests, built once into this test program for the
// lettering, artwork and recovery tests that draw stitches.
#include "tests/Engine/Generation/StitchPng.cpp"
