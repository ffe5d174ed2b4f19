// Preloaded into every process of the sanitizer suite (scripts/test-asan.sh), where every
// allocation's stack is unwound the slow way so that leaks can be suppressed by function.
//
// LeakSanitizer reports at exit, after Qt has closed the display and the GL driver (Mesa's,
// under Xvfb) has been unloaded with it: a leak whose stack ran through unloaded code names no
// function, so it can neither be read nor suppressed by function. Kept loaded, every frame keeps
// its name.
extern "C" int dlclose(void*)
{
    return 0;
}

// Mesa's llvmpipe compiles each shader with LLVM, which registers the code's unwind tables with
// the C++ runtime's unwinder. The runtime allocates while it holds the lock of that registry, the
// sanitizer's allocator unwinds the allocation's stack through the same registry, and the thread
// waits for itself: the scene's render thread hung in its first frame. Shader code throws no
// exceptions; unwinding through it just stops there.
extern "C" void __register_frame(void*) {}
extern "C" void __deregister_frame(void*) {}
