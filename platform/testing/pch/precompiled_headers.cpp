// The target built from this file owns a precompiled header that other targets of the same flags reuse;
// its own object has nothing in it.
