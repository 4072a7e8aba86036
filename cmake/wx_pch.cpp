// The one translation unit of qv_wx_pch: it exists so that the precompiled
// wxWidgets header has a target of its own for the folders to reuse.
