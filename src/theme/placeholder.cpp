// Keeps the interface library non-empty until the theme lands.
