// The plug-in library: all code comes from the linked archives.
