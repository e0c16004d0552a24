// libOLIXSvc.so is assembled from the subsystem libraries; its exported entry points are defined
// by the subsystems themselves.
