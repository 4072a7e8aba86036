// The one translation unit of each shared precompiled-header target
// (qv_pch_*): it exists so that every folder can reuse one precompiled copy.
