// client entry points
