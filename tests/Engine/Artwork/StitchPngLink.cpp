// The stitch PNG helper of the generation tests, compiled into this program too.
#include "tests/Engine/Generation/StitchPng.cpp"
