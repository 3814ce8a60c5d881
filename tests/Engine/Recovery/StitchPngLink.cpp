// The stitch drawing helper of the generation tests, built into this test program too.
#include "tests/Engine/Generation/StitchPng.cpp"
