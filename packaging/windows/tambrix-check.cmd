@rem Opens MAP with tambrix.exe --check and waits for it, as cmd waits for a window program
@rem only in a script: the two list titles and the map's path show in this console (or go where
@rem this script's output is redirected) before the next prompt, and ERRORLEVEL is 0 when the
@rem map opened. Usage: tambrix-check MAP [--settings FILE]
@"%~dp0tambrix.exe" --check %*
@exit /b %ERRORLEVEL%
