CREATE OR REPLACE TRIGGER UPDATE_JOB_HISTORY
AFTER UPDATE OF JOB_ID,DEPARTMENT_ID
ON EMPLOYEES
REFERENCING OLD AS OLD NEW AS NEW
FOR EACH ROW 
BEGIN
  add_job_history(:old.employee_id, :old.hire_date, sysdate, 
                  :old.job_id, :old.department_id);
END;
/
