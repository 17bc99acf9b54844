// The application shell's windows log under the category declared in core/Log.h.
