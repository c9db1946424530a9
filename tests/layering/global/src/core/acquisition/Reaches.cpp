// A channel that finds the frame through the global pointer.
void Report() { (void)g_pMainFrame; }
