#pragma once

// Symbols are hidden by default; only what carries TESSELO_API is exported.
#define TESSELO_API __attribute__((visibility("default")))
