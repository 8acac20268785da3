/* Preloaded into the apps of the sanitizer build's window test only. Mesa unloads its
 * driver when the display closes, before the leak check at exit; what the driver still held
 * then shows as leaks in a module that no longer exists, which no suppression can name.
 * Keeping every library mapped lets the check see the driver's memory as still reachable. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
